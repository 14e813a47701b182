// The Windows host of this process: its arguments, current directory, environment, clock and
// children, all as code page 437 texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "console/text.h"

namespace console::windows {

// One word as CommandLineToArgvW reads it back: in double quotes, a quote inside as \", the
// backslashes before a quote doubled.
Text quotedForArgv(std::string_view text);

// argv[0] in quotes, the further words joined by blanks as they stand.
std::wstring commandLineOf(const std::vector<std::string>& argv);
// Runs the command line in the directory (none: the current one) and waits, while Ctrl-C and
// Ctrl-Break are the child's: its exit code, or none with the failure of CreateProcess.
std::optional<unsigned long> runCommandLine(std::wstring commandLine, const wchar_t* directory, unsigned long& failure);

class WindowsPlatform : public Platform {
 public:
  WindowsPlatform();

  // The words of the command line as CommandLineToArgvW splits it, without the program's name.
  std::vector<std::string> arguments() override;
  // GetCurrentDirectoryW: "C:\Users\alice\mail".
  std::string workingDirectory() override;
  // Environment names are matched without regard to case, as Windows itself does ("ComSpec").
  std::optional<std::string> environmentValue(std::string_view name) override;
  LocalTime localTime() override;
  // Runs argv[0] (quoted) with the further words joined by blanks as they stand: the interpreter
  // reads its own command line, and each word is already in the form it reads. Ctrl-C and
  // Ctrl-Break are the child's meanwhile.
  ChildOutcome runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace console::windows
