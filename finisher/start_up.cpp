// The start-up pass: where the reply is, and what PENNET.CFG says.
#include "finisher/finisher.h"
#include "finisher/internal.h"

namespace finisher {

namespace {

// Lines beyond the fifth have no meaning and are never read.
void readConfiguration(Services& services, Job& job) {
  services.files.openForReading(job.configurationFilePath, configurationFileNumber);
  for (Text& line : job.configurationLines) {
    if (services.files.atEndOfFile(configurationFileNumber)) break;
    line = services.files.readLine(configurationFileNumber);
    job.spellCheck = !switchedOff(job.configurationLines[0]);
  }
  services.files.closeFile(configurationFileNumber);
}

[[noreturn]] void missingConfigurationNotice(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.setColours(30, 0);
  screenAndKeyboard.clearScreen();
  screenAndKeyboard.printCentred(14, "N O   C O N F I G U R A T I O N   F I L E    F O U N D");
  screenAndKeyboard.setColours(15, 0);
  screenAndKeyboard.printCentred(15, "Check your EDITOR.BAT and make sure you change to the Directory");
  screenAndKeyboard.printCentred(16, "where PENNET.EXE is located prior to calling PENNET.EXE      ");
  standOnAnswer(services, 14, 13);
  screenAndKeyboard.pauseSeconds(2);
  services.system.endProgram();
}

}  // namespace

std::optional<console::Charset> replyCharsetSetting(console::System& system) {
  const auto value = system.environmentValue(replyCharsetVariable);
  return value ? console::charsetNamed(*value) : std::nullopt;
}

bool screenReaderSetting(console::System& system) {
  const auto value = system.environmentValue(screenReaderVariable);
  return value && !value->empty() && *value != "0";
}

void standOnAnswer(Services& services, int row, int column) {
  if (screenReaderSetting(services.system)) {
    services.screenAndKeyboard.placeCursor(row, column, console::CursorShown::shown);
  }
}

bool screenStandsStill(Services& services) {
  return screenReaderSetting(services.system) || services.screenAndKeyboard.terminal().printsLines();
}

void startUpPass(Services& services, Job& job) {
  services.files.closeAllFiles();
  job.reply = services.system.commandLinePath();
  job.currentDirectory = services.system.currentDirectory();
  if (console::findText(job.reply.dosPath, "\\") == 0) {
    job.reply.dosPath = job.currentDirectory + "\\" + job.reply.dosPath;
  }
  job.configurationFilePath = job.currentDirectory + "\\" + "PENNET.CFG";
  if (!services.system.fileExists(job.configurationFilePath, console::anyFileAttributes)) missingConfigurationNotice(services);
  readConfiguration(services, job);
  job.replyCharset = replyCharsetSetting(services.system);
}

}  // namespace finisher
