#include "console/system.h"

#include "console/command_line.h"
#include "console/dos_path.h"
#include "console/host.h"
#include "console/host_path.h"
#include "console/run_time_error.h"
#include "console/setup.h"

namespace console {
namespace {

constexpr std::size_t fileProbePathLength = 80;

}  // namespace

System::System(ScreenAndKeyboard& screenAndKeyboard, Files& files, Platform& platform)
    : screenAndKeyboard_(screenAndKeyboard), files_(files), platform_(platform) {}

Text System::commandLineText() { return commandLineTextOf(platform_.arguments()); }

Text System::currentDirectory() { return dosDirectoryOf(platform_.workingDirectory()); }

Text System::userDirectory() {
  std::optional<std::string> directory = setup::pennetDirectory(platform_);
  return directory ? dosDirectoryOf(*directory) : Text();
}

Text System::currentDirectoryOnScreen() { return host::screenCellsOf(currentDirectory()); }

LocalTime System::localTime() { return platform_.localTime(); }

Text System::timeOfDayText() { return timeOfDayTextOf(platform_.localTime()); }

Text System::dateText() { return dateTextOf(platform_.localTime()); }

Text timeOfDayTextOf(const LocalTime& time) {
  int seconds = time.hour * 3600 + time.minute * 60 + time.second + (time.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 3600;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

std::chrono::milliseconds timeOfDayTextChangesIn(const LocalTime& time) {
  // The text rounds to the nearest second, so it changes as the hundredths reach 50.
  return std::chrono::milliseconds(10 * ((time.hundredths < 50 ? 50 : 150) - time.hundredths));
}

Text dateTextOf(const LocalTime& time) {
  Text year = std::to_string(time.year);
  return twoDigits(time.month) + "-" + twoDigits(time.day) + "-" + Text(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
}

std::optional<std::string> System::environmentValue(std::string_view name) { return platform_.environmentValue(name); }

bool System::fileExists(const Text& path, int attributeMask) {
  // The probe takes the first 80 characters of a path, but never cuts the current directory's own
  // paths: a deep working directory must not hide the files beside the program.
  const Text here = currentDirectory();
  FullDosPath full = makeFullDosPath(isBelow(path, here) ? path : leftPart(path, fileProbePathLength), here);
  // A path longer than the host takes cannot be looked for: it is refused as such, not missing.
  if (!full.detail.empty()) raiseRunTimeError(full.error, address::fileExists, full.detail);
  if (full.error) return false;
  int failure = 0;
  bool found = host::anyFileMatches(full.path, attributeMask, platform_.workingDirectory(), failure);
  raiseOnFailure(failure, address::fileExists);
  return found;
}

bool System::findAhead(std::vector<Text>& paths) {
  while (!paths.empty()) {
    const FullDosPath full = makeFullDosPath(paths.front(), currentDirectory());
    if (full.error == 0 && hostPathAhead(platform_, full.path)) return true;
    paths.erase(paths.begin());
  }
  return false;
}

NamedPath System::commandLinePath() { return {commandLineText(), commandLineHostPath(platform_)}; }

CommandWords System::pathWord(const NamedPath& path) {
  std::optional<HostPath> host = path.hostPath;
  if (!host) {
    FullDosPath full = makeFullDosPath(path.dosPath, currentDirectory());
    host = full.error ? HostPath{plainHostPath(path.dosPath)} : hostPathOf(platform_, full.path);
  }
  raiseOnFailure(host->error, address::runCommand);
  return {{host->path}};
}

CommandWords System::argumentWords() { return {platform_.arguments()}; }

namespace {

// Hands the terminal to the child, runs it and takes the terminal back.
ChildOutcome runChild(ScreenAndKeyboard& screenAndKeyboard, Platform& platform, const std::vector<std::string>& argv,
                      Address address, const ChildEnvironment& added = {}) {
  screenAndKeyboard.present();
  Terminal& terminal = screenAndKeyboard.terminal();
  terminal.releaseForChild(screenAndKeyboard.screen());
  ChildOutcome outcome = platform.runChild(argv, added);
  terminal.reclaimAfterChild(screenAndKeyboard.screen());
  if (outcome == ChildOutcome::cannotStart) raiseRunTimeError(error::illegalFunctionCall, address);
  if (outcome == ChildOutcome::outOfMemory) raiseRunTimeError(error::outOfMemory, address);
  // A stop that came while the child ran ends the program now, not at some later key poll.
  if (int signal = terminal.stopSignal(); signal != 0) throw ProgramEnd{128 + signal};
  return outcome;
}

// Runs a command through the system's shell, up to the longest the host takes: cmd.exe's length,
// known before it starts, or what exec takes, known by trying; the settings are added to its
// environment. True when it ended with status 0.
bool runShellCommand(ScreenAndKeyboard& screenAndKeyboard, Platform& platform, const Text& hostCommand,
                     const ChildEnvironment& added = {}) {
  std::optional<std::size_t> longest = host::longestShellCommand();
  ChildOutcome outcome =
      longest && hostCommand.size() > *longest
          ? ChildOutcome::commandTooLong
          : runChild(screenAndKeyboard, platform, host::shellCommand(hostCommand), address::runCommand, added);
  if (outcome == ChildOutcome::commandTooLong) {
    raiseRunTimeError(error::illegalFunctionCall, address::runCommand,
                      "Command too long for the system's command interpreter: " +
                          std::to_string(hostCommand.size()) + " characters.");
  }
  return outcome == ChildOutcome::succeeded;
}

}  // namespace

bool System::runCommand(const Text& command) { return runShellCommand(screenAndKeyboard_, platform_, command); }

bool System::runCommand(const Text& command, const CommandWords& words, const ChildEnvironment& added) {
  Text hostCommand = command + " ";
  for (std::size_t i = 0; i < words.hostWords.size(); ++i) {
    hostCommand += (i == 0 ? "" : " ") + host::quoteForSystemShell(words.hostWords[i]);
  }
  return runShellCommand(screenAndKeyboard_, platform_, hostCommand, added);
}

void System::runInterpreter() {
  // No command of the logic's own is too long here: an environment past exec's space is the
  // interpreter that cannot start.
  if (runChild(screenAndKeyboard_, platform_, host::userInterpreter(platform_), address::runInterpreter) ==
      ChildOutcome::commandTooLong) {
    raiseRunTimeError(error::illegalFunctionCall, address::runInterpreter);
  }
}

void System::endProgram() {
  files_.closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace console
