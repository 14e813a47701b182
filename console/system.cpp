#include "console/system.h"

#include <algorithm>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/run_time_error.h"

namespace console {
namespace {

constexpr std::size_t maxCommandLength = 124;
constexpr std::size_t fileProbePathLength = 80;

}  // namespace

Text quoteForShell(std::string_view text) {
  Text quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

System::System(Console& console, Files& files, Platform& platform)
    : console_(console), files_(files), platform_(platform) {}

Text System::commandLineText() {
  Text line;
  for (const std::string& word : platform_.arguments()) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  std::replace(line.begin(), line.end(), '/', '\\');
  // Kept whole, however long: a reply path cut short could name another file, while a path too
  // long to open is refused as such.
  return toCapitals(trimLeadingBlanks(line));
}

Text System::currentDirectory() { return dosDirectoryOf(platform_.workingDirectory()); }

Text System::userDirectory() {
  std::optional<std::string> directory = host::userDirectory(platform_);
  return directory ? dosDirectoryOf(*directory) : Text();
}

Text System::currentDirectoryOnScreen() { return host::screenCellsOf(currentDirectory()); }

Text System::timeOfDayText() {
  LocalTime time = platform_.localTime();
  int seconds = time.hour * 3600 + time.minute * 60 + time.second + (time.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 3600;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

std::chrono::milliseconds System::timeOfDayTextChangesIn() {
  // The text rounds to the nearest second, so it changes as the hundredths reach 50.
  const int hundredths = platform_.localTime().hundredths;
  return std::chrono::milliseconds(10 * ((hundredths < 50 ? 50 : 150) - hundredths));
}

Text System::dateText() {
  LocalTime time = platform_.localTime();
  Text year = std::to_string(time.year);
  return twoDigits(time.month) + "-" + twoDigits(time.day) + "-" + Text(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
}

std::optional<std::string> System::environmentValue(std::string_view name) { return platform_.environmentValue(name); }

bool System::fileExists(const Text& path, int attributeMask) {
  FullDosPath full = makeFullDosPath(leftPart(path, fileProbePathLength), currentDirectory());
  if (full.error) return false;
  return host::anyFileMatches(full.path, attributeMask);
}

Text System::shellQuotedHostPath(const Text& dosPath) {
  FullDosPath full = makeFullDosPath(dosPath, currentDirectory());
  return host::quoteForInterpreter(full.error ? plainHostPath(dosPath) : resolveHostPath(full.path).path);
}

Text System::shellQuotedArguments() {
  Text joined;
  for (const std::string& word : platform_.arguments()) {
    if (!joined.empty()) joined += ' ';
    joined += host::quoteForInterpreter(word);
  }
  return joined;
}

namespace {

// Hands the terminal to the child, runs it and takes the terminal back; true when the child ended
// with status 0.
bool runChild(Console& console, Platform& platform, const std::vector<std::string>& argv, Place place) {
  console.present();
  Terminal& terminal = console.terminal();
  terminal.releaseForChild(console.screen());
  ChildStart start = platform.runChild(argv);
  terminal.reclaimAfterChild(console.screen());
  if (start == ChildStart::cannotStart) raiseRunTimeError(error::illegalFunctionCall, place);
  if (start == ChildStart::outOfMemory) raiseRunTimeError(error::outOfMemory, place);
  // A stop that came while the child ran ends the program now, not at some later key poll.
  if (int signal = terminal.stopSignal(); signal != 0) throw ProgramEnd{128 + signal};
  return start == ChildStart::ran;
}

}  // namespace

bool System::runCommand(const Text& command) {
  if (command.size() > maxCommandLength) raiseRunTimeError(error::illegalFunctionCall, place::runCommand);
  return runChild(console_, platform_, host::interpreterCommand(platform_, currentDirectory(), command), place::runCommand);
}

void System::runInterpreter() {
  runChild(console_, platform_, host::interpreterCommand(platform_, currentDirectory(), std::nullopt), place::runInterpreter);
}

void System::endProgram() {
  files_.closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace console
