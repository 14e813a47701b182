#include "console/program.h"

#include <cstdio>
#include <string>

#include "console/host.h"
#include "console/run_time_error.h"
#include "console/version.h"

namespace console {
namespace {

constexpr std::chrono::milliseconds reportDelay{300};
constexpr std::chrono::milliseconds keyWaitSlice{1000};

void discardWaitingKeys(Terminal& terminal) { terminal.readKeys(std::chrono::milliseconds{0}); }

// "Hit any key": a short delay (keys pressed meanwhile are dropped), then one key, not shown.
void waitForAnyKey(Terminal& terminal) {
  terminal.writeReport("\r\nHit any key to return to system");
  std::chrono::milliseconds deadline = terminal.now() + reportDelay;
  for (auto left = reportDelay; left.count() > 0; left = deadline - terminal.now()) {
    if (terminal.readKeys(left).ended) break;
  }
  discardWaitingKeys(terminal);
  while (true) {
    KeyInput input = terminal.readKeys(keyWaitSlice);
    if (!input.keys.empty() || input.ended || terminal.stopSignal()) break;
  }
  discardWaitingKeys(terminal);
  terminal.writeReport("\r\n");
}

// Files that must be whole or untouched are put back; the others are closed with what they held
// back.
void closeAtAnEnd(Files& files) {
  files.putBackUnfinished();
  files.closeAllFiles();
}

// The run-time error report, with what the user must know about files that could not be put back;
// a failure on the way is not reported again.
void report(const RunTimeError& error, std::string_view programName, ScreenAndKeyboard& screenAndKeyboard,
            Files& files) {
  Terminal& terminal = screenAndKeyboard.terminal();
  screenAndKeyboard.present();
  try {
    closeAtAnEnd(files);
  } catch (const RunTimeError&) {
    // Already reporting: the program ends with the first error.
  }
  std::string text = "\r\n" + reportLine(error, programName) + "\r\n";
  if (!error.detail.empty()) text += error.detail + "\r\n";
  for (const Text& note : files.takeNotes()) text += note + "\r\n";
  terminal.writeReport(text);
  if (terminal.interactive()) waitForAnyKey(terminal);
}

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, char** argv, std::string_view usage, std::string_view programName) {
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument != "--help" && argument != "--version") return std::nullopt;
  const std::string answer =
      (argument == "--help" ? std::string(usage) : std::string(programName) + " " + std::string(projectVersion)) + "\n";
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int runProgram(std::string_view programName, Terminal& terminal, Platform& platform, const ProgramBody& body) {
  ScreenAndKeyboard screenAndKeyboard(terminal);
  Files files(platform);
  files.checkForStopsWith([&screenAndKeyboard] { screenAndKeyboard.checkStop(); });
  System system(screenAndKeyboard, files, platform);
  Services services{screenAndKeyboard, files, system};
  screenAndKeyboard.screen().startWhereAsked([&terminal] { return terminal.cursorAtStart(); });
  int exitCode = 0;
  try {
    try {
      body(services);
      // The body's end ends the program as endProgram does, without the unwinding of a throw.
      files.closeAllFiles();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    }
    closeAtAnEnd(files);
    // A stop from outside that came while a file could not be put back still tells about it.
    for (const Text& note : files.takeNotes()) terminal.writeReport("\r\n" + note + "\r\n");
  } catch (const RunTimeError& error) {
    report(error, programName, screenAndKeyboard, files);
    exitCode = 255;
  }
  terminal.finish(screenAndKeyboard.screen());
  return exitCode;
}

int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body) {
  std::unique_ptr<Platform> platform = host::openProcessPlatform(argc, argv);
  std::unique_ptr<Terminal> terminal = openProcessTerminal();
  const int exitCode = runProgram(programName, *terminal, *platform, body);
  terminal.reset();
  host::endAsTheStopSignalWould();
  return exitCode;
}

}  // namespace console
