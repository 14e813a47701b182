// PENRUN: clear the screen, read the command from the first line of bat.loc, hand it the
// launcher's own arguments and run it through the command interpreter.
#include "launcher/launcher.h"

namespace launcher {

namespace {

// The location file, looked for in the current directory only.
constexpr const char* locationFileName = "bat.loc";

}  // namespace

void run(console::Services& services) {
  services.console.clearScreen();
  // The arguments leave for the shell as the host gave them, each quoted as one word, so that
  // blanks, quotes and shell characters in a file's name reach the command unchanged.
  const console::Text arguments = services.system.shellQuotedArguments();
  services.files.openForReading(locationFileName, locationFileNumber);
  const console::Text firstLine = services.files.readLine(locationFileNumber);
  // The blank is always there: without arguments the command ends with it, and with an empty
  // first line the arguments themselves are the command.
  services.system.runCommand(firstLine + " " + arguments);
  services.system.endProgram();
}

}  // namespace launcher
