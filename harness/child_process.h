// What every program started by the test harnesses shares: a clean, predictable environment, an
// exec image prepared before fork (the child then calls only async-signal-safe functions), and
// the decoding of its end.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Variables merged over the clean base environment; they win over the base.
using Environment = std::map<std::string, std::string>;

// The base every program under test gets: TERM=xterm-256color, LANG=C.UTF-8, PATH from the test
// process (falling back to the usual system directories), a HOME of the test process's own
// (an empty temporary folder, not the user's), and the sanitizer and TMPDIR settings passed
// through. COLORTERM and everything else of the caller stay out.
Environment baseEnvironment();

// A program ready to be exec'd in a freshly forked child.
class ExecImage {
 public:
  // argv[0] without a slash is looked up in the PATH of the merged environment.
  ExecImage(const std::vector<std::string>& argv, const Environment& overrides,
            std::string workingDirectory);
  ExecImage(const ExecImage&) = delete;  // the pointer arrays point into this object
  ExecImage& operator=(const ExecImage&) = delete;

  // In the child after fork: default signal dispositions and an empty signal mask, the working
  // directory, then exec. Never returns; exit status 126 when the directory cannot be entered,
  // 127 when the program cannot be started, with a line on standard error.
  [[noreturn]] void execInChild() const;

 private:
  std::string program_;
  std::string workingDirectory_;
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> argvPointers_;
  std::vector<char*> envPointers_;
};

// The status from waitpid as one number: the exit code, or 128 + the signal that ended it.
int decodeWaitStatus(int status);

// The exit code of a child that has ended, or 128 + the signal that ended it; nullopt while it
// runs. The child is not reaped: as a zombie it keeps its process group id reserved until
// killAndReap has ended whatever it left behind.
std::optional<int> endedStatus(pid_t pid);

// Ends a child and everything left in its process group (SIGKILL), then reaps it.
void killAndReap(pid_t pid);

}  // namespace testing_support
