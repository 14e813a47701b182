// The system services' host side on POSIX: the probe reads the directory, words are quoted for a
// POSIX shell, and the interpreter is COMSPEC, else $SHELL, else /bin/sh, with -c.
#include <dirent.h>
#include <sys/stat.h>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/system.h"

namespace console {
namespace {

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

}  // namespace

namespace host {

bool anyFileMatches(const Text& fullDosPath, int attributeMask) {
  std::size_t lastSeparator = fullDosPath.rfind('\\');
  std::string pattern = fullDosPath.substr(lastSeparator + 1);
  if (pattern.empty()) return false;
  HostPath directory = resolveHostPath(fullDosPath.substr(0, lastSeparator));
  if (directory.directoryMissing || !directory.lastPartFound) return false;
  return anyEntryMatches(directory.path, pattern, attributeMask);
}

Text quoteForInterpreter(std::string_view hostText) { return quoteForShell(hostText); }

std::vector<std::string> interpreterCommand(Platform& platform, const Text& currentDirectory,
                                            const std::optional<Text>& command) {
  std::vector<std::string> argv{interpreterPath(platform, currentDirectory)};
  if (command) {
    argv.push_back("-c");
    argv.push_back(*command);
  }
  return argv;
}

}  // namespace host
}  // namespace console
