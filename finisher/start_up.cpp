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

// Tells the user what became of a signing that was cut short: on the menu's screen for a person,
// else on standard error.
void tellAboutCutShort(Services& services, Job& job, const Text& line) {
  if (services.screenAndKeyboard.readByAPerson()) {
    job.notice = line;
  } else {
    services.screenAndKeyboard.terminal().writeReport(line + "\n");
  }
}

// A signing of the reply that was cut short (a kill, a power cut) is put right before the menu, so
// that no part of a signature goes out: a reply that holds the user's words and the beginning of
// that signing gets its words back alone; a reply found signed in full goes on where that run
// stopped, at the spell-check offer. A reply changed since is refused (run-time error 58).
void putRightCutShortSigning(Services& services, Job& job) {
  job.notice.clear();
  switch (services.files.putRightCutShort(job.reply, replyLockWaiter(services.screenAndKeyboard))) {
    case console::CutShort::none:
    case console::CutShort::untouched: return;
    case console::CutShort::putBack:
      return tellAboutCutShort(services, job, "A signing of this reply was cut short: the reply is as it was before it.");
    case console::CutShort::finished:
      tellAboutCutShort(services, job, "A signing of this reply was cut short after its last byte: the reply is signed.");
      if (!job.notice.empty()) {
        showNotice(services.screenAndKeyboard, job.notice);
        services.screenAndKeyboard.pauseSeconds(3);
      }
      [[fallthrough]];
    case console::CutShort::left:
      offerSpellCheck(services, job, std::nullopt);
      services.system.endProgram();
  }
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
  putRightCutShortSigning(services, job);
}

}  // namespace finisher
