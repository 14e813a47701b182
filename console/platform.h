// What the system services need from the host beside the terminal: the command line, the working
// directory, the environment, the clock and child processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Settings a child gets in its environment beside this program's own (name, value), replacing
// any of the same name.
using ChildEnvironment = std::vector<std::pair<std::string, std::string>>;

// How a child ended: `succeeded` with status 0, `failed` when it ran but ended with a non-zero
// status or by a signal, or why it never ran (`commandTooLong`: its arguments and environment are
// more than the host's exec takes).
enum class ChildOutcome { succeeded, failed, cannotStart, outOfMemory, commandTooLong };

class Platform {
 public:
  virtual ~Platform() = default;

  // The program's arguments as the host gave them (without the program's name).
  virtual std::vector<std::string> arguments() = 0;
  // The host's working directory, absolute, in host form ("/home/alice/mail").
  virtual std::string workingDirectory() = 0;
  // The value of the first environment entry that begins with exactly name + "=".
  virtual std::optional<std::string> environmentValue(std::string_view name) = 0;
  virtual LocalTime localTime() = 0;
  // Runs a program with these arguments (argv[0] is the program's host path) and the settings
  // added to its environment, and waits for it, ignoring SIGINT and SIGQUIT meanwhile.
  virtual ChildOutcome runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) = 0;
};

}  // namespace console
