#include "console/system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "console/dos_path.h"
#include "console/run_time_error.h"

namespace console {
namespace {

constexpr std::size_t maxCommandLineLength = 127;
constexpr std::size_t maxCommandLength = 124;
constexpr std::size_t fileProbePathLength = 80;
constexpr int hiddenAttribute = 2;

char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name pattern of the file probe: "?" takes exactly one character, "*" any run of them (none
// included), everything else one character equal without regard to the case of a to z. Names are
// the host's long names, so "*" is not bounded by a dot: "*.MSG" matches "reply.msg" and
// "a.b.msg", and "*" matches every name.
bool matchesPattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || upperLetter(pattern[p]) == upperLetter(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isDirectoryEntry(const std::string& hostDirectory, const std::string& name) {
  struct stat status {};
  std::string path = hostDirectory == "/" ? "/" + name : hostDirectory + "/" + name;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool anyEntryMatches(const std::string& hostDirectory, std::string_view pattern, int attributeMask) {
  DIR* listing = opendir(hostDirectory.c_str());
  if (!listing) return false;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !(attributeMask & hiddenAttribute)) continue;
    if (matchesPattern(pattern, name) && !isDirectoryEntry(hostDirectory, name)) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}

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
  return leftPart(toCapitals(trimLeadingBlanks(line)), maxCommandLineLength);
}

Text System::currentDirectory() { return dosDirectoryOf(platform_.workingDirectory()); }

Text System::timeOfDayText() {
  LocalTime time = platform_.localTime();
  int seconds = time.hour * 3600 + time.minute * 60 + time.second + (time.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 3600;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

Text System::dateText() {
  LocalTime time = platform_.localTime();
  Text year = std::to_string(time.year);
  return twoDigits(time.month) + "-" + twoDigits(time.day) + "-" + Text(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
}

bool System::fileExists(const Text& path, int attributeMask) {
  FullDosPath full = makeFullDosPath(leftPart(path, fileProbePathLength), currentDirectory());
  if (full.error) return false;
  std::size_t lastSeparator = full.path.rfind('\\');
  std::string pattern = full.path.substr(lastSeparator + 1);
  if (pattern.empty()) return false;
  HostPath directory = resolveHostPath(full.path.substr(0, lastSeparator));
  if (directory.directoryMissing || !directory.lastPartFound) return false;
  return anyEntryMatches(directory.path, pattern, attributeMask);
}

Text System::shellQuotedHostPath(const Text& dosPath) {
  FullDosPath full = makeFullDosPath(dosPath, currentDirectory());
  return quoteForShell(full.error ? plainHostPath(dosPath) : resolveHostPath(full.path).path);
}

Text System::shellQuotedArguments() {
  Text joined;
  for (const std::string& word : platform_.arguments()) {
    if (!joined.empty()) joined += ' ';
    joined += quoteForShell(word);
  }
  return joined;
}

namespace {

// The interpreter's host path: COMSPEC (a DOS-form value through the DOS view), else $SHELL, else
// /bin/sh.
std::string interpreterPath(Platform& platform, const Text& currentDirectory) {
  if (std::optional<std::string> comspec = platform.environmentValue("COMSPEC")) {
    bool dosForm = comspec->find('\\') != std::string::npos || (comspec->size() >= 2 && (*comspec)[1] == ':');
    if (!dosForm) return *comspec;
    FullDosPath full = makeFullDosPath(*comspec, currentDirectory);
    return full.error ? plainHostPath(*comspec) : resolveHostPath(full.path).path;
  }
  std::optional<std::string> shell = platform.environmentValue("SHELL");
  if (shell && !shell->empty()) return *shell;
  return "/bin/sh";
}

// Hands the terminal to the child, runs it and takes the terminal back.
void runChild(Console& console, Platform& platform, const std::vector<std::string>& argv, Place place) {
  console.present();
  Terminal& terminal = console.terminal();
  terminal.releaseForChild(console.screen());
  ChildStart start = platform.runChild(argv);
  terminal.reclaimAfterChild(console.screen());
  if (start == ChildStart::cannotStart) raiseRunTimeError(error::illegalFunctionCall, place);
  if (start == ChildStart::outOfMemory) raiseRunTimeError(error::outOfMemory, place);
}

}  // namespace

void System::runCommand(const Text& command) {
  if (command.size() > maxCommandLength) raiseRunTimeError(error::illegalFunctionCall, place::runCommand);
  runChild(console_, platform_, {interpreterPath(platform_, currentDirectory()), "-c", command}, place::runCommand);
}

void System::runInterpreter() { runChild(console_, platform_, {interpreterPath(platform_, currentDirectory())}, place::runInterpreter); }

void System::endProgram() {
  files_.closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace console
