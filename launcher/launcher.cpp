// PENRUN: clear the screen, read the command from the first line of bat.loc, hand it the
// launcher's own arguments and run it through the command interpreter.
#include "launcher/launcher.h"

namespace launcher {

namespace {

constexpr const char* locationFileName = "bat.loc";

// bat.loc in the current directory, else in the user's PENNET directory, where the set-up puts it
// for mail readers that start PENRUN in a directory of their own. When neither has it, opening it
// fails with "File not found".
console::Text locationFile(console::System& system) {
  if (system.fileExists(locationFileName, console::anyFileAttributes)) return locationFileName;
  const console::Text userDirectory = system.userDirectory();
  if (userDirectory.empty()) return locationFileName;
  return userDirectory + (userDirectory.ends_with('\\') ? "" : "\\") + locationFileName;
}

}  // namespace

void run(console::Services& services) {
  services.screenAndKeyboard.clearScreen();
  // The arguments leave for the shell as the host gave them, each quoted as one word, so that
  // blanks, quotes and shell characters in a file's name reach the command unchanged.
  const console::CommandWords arguments = services.system.argumentWords();
  services.files.openForReading(locationFile(services.system), locationFileNumber);
  const console::Text firstLine = services.files.readLine(locationFileNumber);
  // The blank is always there: without arguments the command ends with it, and with an empty
  // first line the arguments themselves are the command.
  services.system.runCommand(firstLine, arguments);
  services.system.endProgram();
}

}  // namespace launcher
