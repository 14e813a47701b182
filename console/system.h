// The system services beside the files: command line, current directory, time and date texts,
// the file probe, the command interpreter and the end of the program.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_and_keyboard.h"
#include "console/files.h"
#include "console/host_path.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

// Words that a built command hands on behind its own text, as host words.
struct CommandWords {
  std::vector<std::string> hostWords;
};

// The clock's texts of one moment: hh:mm:ss rounded to the nearest second, how long until that
// text gives the next second, and mm-dd-yyyy.
Text timeOfDayTextOf(const LocalTime& time);
std::chrono::milliseconds timeOfDayTextChangesIn(const LocalTime& time);
Text dateTextOf(const LocalTime& time);

// The attribute mask that admits normal, read-only, hidden and system files, no directories.
inline constexpr int anyFileAttributes = 7;

class System {
 public:
  System(ScreenAndKeyboard& screenAndKeyboard, Files& files, Platform& platform);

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
  // The local time now; the texts below are made from one reading of it.
  LocalTime localTime();
  Text timeOfDayText();
  Text dateText();
  // The value of a setting in the environment; nothing when it is not set.
  std::optional<std::string> environmentValue(std::string_view name);
  // True when a non-directory entry matches the path (wildcards in its last part) and the mask (see
  // anyFileAttributes). A missing file or
  // directory is no error; a directory that cannot be searched (EACCES, EIO) is.
  bool fileExists(const Text& path, int attributeMask);
  // One short step of the work that finding these files will take (listing a directory in which
  // a name is not spelled as on the host), done ahead while the program waits, so that a look-up
  // of one of them later lists nothing. A file whose look-up is ready leaves the list; false once
  // the list is empty.
  bool findAhead(std::vector<Text>& paths);

  // The path the command line names: its DOS text (commandLineText) and the file the host's words
  // spell.
  NamedPath commandLinePath();
  // A path as a word of a command: its DOS text and the host file it opens.
  CommandWords pathWord(const NamedPath& path);
  // The program's arguments as words of a command: the command line text, and the words as the
  // host gave them (case kept).
  CommandWords argumentWords();

  // Runs the command through the shell: /bin/sh -c on POSIX, the system's cmd.exe /C on Windows,
  // whatever the user's own shell. A command longer than the host's shell takes raises run-time
  // error 5 with a line that says so and gives its length. True when the command ended with
  // status 0.
  bool runCommand(const Text& command);
  // Runs the command, a blank and the words, each word quoted for the shell as one word, so that
  // nothing in them runs; the length limit is the host's, on the command as the shell gets it. The
  // settings are added to the command's environment only.
  bool runCommand(const Text& command, const CommandWords& words, const ChildEnvironment& added = {});
  // Runs the user's interpreter (COMSPEC, else $SHELL, else /bin/sh) until they leave it.
  void runInterpreter();
  // Closes every file and ends the program with exit code 0.
  [[noreturn]] void endProgram();

 private:
  ScreenAndKeyboard& screenAndKeyboard_;
  Files& files_;
  Platform& platform_;
};

}  // namespace console
