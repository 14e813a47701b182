// The system services' host side on POSIX: the probe looks a name up (and lists the directory only
// for wildcards or a name not spelled exactly), words are quoted for a POSIX shell, built commands
// run through /bin/sh -c, and the user's interpreter is COMSPEC, else $SHELL, else /bin/sh.
#include <sys/stat.h>

#include <algorithm>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/posix/directories.h"
#include "console/system.h"

namespace console {
namespace {

constexpr int hiddenAttribute = 2;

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
    } else if (p < pattern.size() && (pattern[p] == '?' || capitalOf(pattern[p]) == capitalOf(name[n]))) {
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

constexpr const char* systemShell = "/bin/sh";
constexpr std::size_t commandPieceLength = 64 * 1024;

bool isDirectoryEntry(const std::string& hostDirectory, const std::string& name) {
  struct stat status {};
  std::string path = hostDirectory == "/" ? "/" + name : hostDirectory + "/" + name;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool admitted(const std::string& hostDirectory, const std::string& name, int attributeMask) {
  if (name == "." || name == "..") return false;
  if (name[0] == '.' && !(attributeMask & hiddenAttribute)) return false;
  return !isDirectoryEntry(hostDirectory, name);
}

bool anyEntryMatches(const std::string& hostDirectory, std::string_view pattern, int attributeMask, int& failure) {
  const auto admittedName = [&](const std::string& name) { return admitted(hostDirectory, name, attributeMask); };
  if (pattern.find_first_of("*?") != std::string_view::npos) {
    std::shared_ptr<const std::vector<std::string>> names = host::namesIn(hostDirectory, failure);
    if (!names) return false;
    return std::any_of(names->begin(), names->end(),
                       [&](const std::string& name) { return matchesPattern(pattern, name) && admittedName(name); });
  }
  // A name spelled exactly as the pattern needs one look-up, and no listing.
  struct stat status {};
  const std::string exact(pattern);
  if (lstat((hostDirectory == "/" ? "/" + exact : hostDirectory + "/" + exact).c_str(), &status) == 0 && admittedName(exact)) {
    return true;
  }
  const std::vector<std::string> twins = host::caseTwinsIn(hostDirectory, pattern, failure);
  return std::any_of(twins.begin(), twins.end(), admittedName);
}

// The interpreter's host path: COMSPEC (a DOS-form value through the DOS view), else $SHELL, else
// /bin/sh.
std::string interpreterPath(Platform& platform) {
  if (std::optional<std::string> comspec = platform.environmentValue("COMSPEC")) {
    bool dosForm = comspec->find('\\') != std::string::npos || (comspec->size() >= 2 && (*comspec)[1] == ':');
    if (!dosForm) return *comspec;
    std::string workingDirectory = platform.workingDirectory();
    FullDosPath full = makeFullDosPath(*comspec, dosDirectoryOf(workingDirectory));
    return full.error ? plainHostPath(*comspec) : resolveHostPath(full.path, workingDirectory).path;
  }
  std::optional<std::string> shell = platform.environmentValue("SHELL");
  if (shell && !shell->empty()) return *shell;
  return systemShell;
}

}  // namespace

namespace host {

bool anyFileMatches(const Text& fullDosPath, int attributeMask, const std::string& workingDirectory, int& failure) {
  failure = 0;
  std::size_t lastSeparator = fullDosPath.rfind('\\');
  std::string pattern = fullDosPath.substr(lastSeparator + 1);
  if (pattern.empty()) return false;
  HostPath directory = resolveHostPath(fullDosPath.substr(0, lastSeparator), workingDirectory);
  failure = directory.error;
  if (failure != 0 || directory.directoryMissing || !directory.lastPartFound) return false;
  return anyEntryMatches(directory.path, pattern, attributeMask, failure);
}

// Single quotes keep every character as it is; a quote inside ends the quoting, stands escaped and
// opens it again.
Text quoteForSystemShell(std::string_view hostText) {
  Text quoted = "'";
  for (char c : hostText) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One argument of exec holds at most 128 KiB on Linux, while all of them together may hold far
// more. A longer command reaches the shell in pieces, which "$*" under an empty IFS joins exactly
// as they were; it then runs as under sh -c: the default IFS and no positional parameters.
std::vector<std::string> shellCommand(const Text& command) {
  if (command.size() <= commandPieceLength) return {systemShell, "-c", command};
  std::vector<std::string> argv = {systemShell, "-c", "IFS=; eval \"IFS=' \t\n'; set --; $*\"", systemShell};
  for (std::size_t at = 0; at < command.size(); at += commandPieceLength) {
    argv.push_back(command.substr(at, commandPieceLength));
  }
  return argv;
}

std::optional<std::size_t> longestShellCommand() { return std::nullopt; }

std::vector<std::string> userInterpreter(Platform& platform) { return {interpreterPath(platform)}; }

}  // namespace host
}  // namespace console
