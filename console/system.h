// The system services beside the files: command line, current directory, time and date texts,
// the file probe, the command interpreter and the end of the program.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

class System {
 public:
  System(Console& console, Files& files, Platform& platform);

  // The command line after the program's name: leading blanks removed, a to z in capitals, never
  // cut; host words joined by blanks with every "/" turned into "\".
  Text commandLineText();
  // "C:\HOME\ALICE\MAIL"; "C:\" at the root.
  Text currentDirectory();
  // The current directory as the screen shows it: its name read in the locale's charset, one code
  // page 437 cell per character. For the screen only: paths are built from currentDirectory().
  Text currentDirectoryOnScreen();
  // The user's PENNET directory in DOS form ("C:\HOME\ALICE\.CONFIG\PENNET"), or the empty text when
  // the user has none.
  Text userDirectory();
  // hh:mm:ss, rounded to the nearest second.
  Text timeOfDayText();
  // How long until timeOfDayText gives the next second.
  std::chrono::milliseconds timeOfDayTextChangesIn();
  // mm-dd-yyyy.
  Text dateText();
  // The value of a setting in the environment; nothing when it is not set.
  std::optional<std::string> environmentValue(std::string_view name);
  // True when a non-directory entry matches the path (wildcards in its last part); never an error.
  bool fileExists(const Text& path, int attributeMask);

  // The host path of a DOS path, quoted for the shell (cmd.exe on Windows): the one form in which a
  // path leaves for it.
  Text shellQuotedHostPath(const Text& dosPath);
  // The program's arguments as the host gave them, each quoted for the shell, joined by blanks.
  Text shellQuotedArguments();

  // Runs the command through the interpreter (COMSPEC, else $SHELL, else /bin/sh, with -c; on
  // Windows COMSPEC, else cmd.exe, with /C); more than 124 characters raise run-time error 5.
  // True when the command ended with status 0.
  bool runCommand(const Text& command);
  // Runs the interpreter for the user until they leave it.
  void runInterpreter();
  // Closes every file and ends the program with exit code 0.
  [[noreturn]] void endProgram();

 private:
  Console& console_;
  Files& files_;
  Platform& platform_;
};

// Quotes a host text as one word for a POSIX shell.
Text quoteForShell(std::string_view text);

}  // namespace console
