// DOS paths on a POSIX host: drive C: is the root, names match without regard to case.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <optional>
#include <vector>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/posix/directories.h"
#include "console/run_time_error.h"

namespace console {
namespace {

std::string joinHost(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

using host::meansMissing;

// Whether the path is a directory: 0 when it is, -1 when it is missing or no directory, else the
// run-time error that stopped the look-up.
int directoryState(const std::string& hostPath) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : -1;
  return meansMissing(errno) ? -1 : host::errorOfErrno(errno);
}

struct Entry {
  std::optional<std::string> name;
  int error = 0;
  // Looking ahead, how far the look-up is from answering at once.
  host::Ahead ahead = host::Ahead::ready;
};

// Whether the entry exists under exactly this name; one look-up.
Entry exactEntry(const std::string& directory, const std::string& name) {
  struct stat status {};
  if (lstat(joinHost(directory, name).c_str(), &status) == 0) return {name, 0};
  return {std::nullopt, meansMissing(errno) ? 0 : host::errorOfErrno(errno)};
}

// Whether a look-up answers at once, or takes a step ahead of its work.
enum class Pace { atOnce, oneStepAhead };

// The entry of the host directory that the DOS name part stands for: the exact spelling first,
// else the first case-insensitive match in byte order. One step ahead, a look-up that is not
// ready to answer at once only takes a step of its work (or none, where it has to be done on the
// spot) and finds nothing.
Entry findEntry(const std::string& directory, const std::string& part, Pace pace) {
  Entry exact = exactEntry(directory, part);
  if (exact.name || exact.error) return exact;
  Entry found;
  if (pace == Pace::oneStepAhead) found.ahead = host::caseTwinsAhead(directory, part);
  if (found.ahead != host::Ahead::ready) return found;
  const std::vector<std::string> twins = host::caseTwinsIn(directory, part, found.error);
  if (!twins.empty()) found.name = twins.front();
  return found;
}

// How many leading parts of the path are the known directory's own (case aside): all of its parts,
// or none.
std::size_t knownDirectoryParts(const std::vector<std::string>& parts, const std::string& knownDirectory) {
  std::vector<std::string> here = splitDosParts(knownDirectory);
  if (here.size() > parts.size()) return 0;
  for (std::size_t i = 0; i < here.size(); ++i) {
    if (!equalIgnoringCase(parts[i], here[i])) return 0;
  }
  return here.size();
}

}  // namespace

namespace host {

std::string_view userDirectoryPlaces() { return "$PENNET_HOME, else ${XDG_CONFIG_HOME:-~/.config}/pennet, else ~/.pennet"; }

// ${XDG_CONFIG_HOME:-~/.config} (an XDG_CONFIG_HOME that is not absolute counts as unset), and the
// older ~/.pennet.
SettingsPlaces settingsPlaces(Platform& platform) {
  auto absolute = [](const std::optional<std::string>& path) { return path && isAbsoluteHostPath(*path); };
  const std::optional<std::string> home = platform.environmentValue("HOME");
  const std::optional<std::string> config = platform.environmentValue("XDG_CONFIG_HOME");
  SettingsPlaces places;
  if (absolute(config)) places.settings = *config;
  if (absolute(home)) {
    if (!places.settings) places.settings = joinHost(*home, ".config");
    places.older = joinHost(*home, ".pennet");
  }
  return places;
}

std::string joinHostPath(const std::string& directory, std::string_view name) { return joinHost(directory, std::string(name)); }

bool isAbsoluteHostPath(std::string_view path) { return path.starts_with('/'); }

bool isHostDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int makeHostDirectories(const std::string& path) {
  for (std::size_t end = path.find('/', 1); true; end = path.find('/', end + 1)) {
    const std::string directory = path.substr(0, end);
    if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) return errorOfErrno(errno, true);
    if (end == std::string::npos) break;
  }
  return isHostDirectory(path) ? 0 : error::pathFileAccessError;
}

namespace {

// Makes the folder when it is missing (only the user may enter it): false when it cannot be made.
bool madeFolder(const std::string& folder) { return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST; }

// A folder the records may lie in is the user's own, and closed to others' writing: what lies
// there steers what PENNET does to a reply. 0, or the run-time error that refuses it.
int ownFolderState(const std::string& folder) {
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) return errorOfErrno(errno);
  const bool own = S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return own ? 0 : error::pathFileAccessError;
}

}  // namespace

// A home that cannot take the folders (missing, read-only) gives no place; a folder that is there
// but not the user's alone is refused.
std::optional<std::string> userStateFile(Platform& platform, std::string_view name, int& failure) {
  failure = 0;
  std::optional<std::string> base = platform.environmentValue("XDG_STATE_HOME");
  std::vector<std::string> folders;
  if (base && isAbsoluteHostPath(*base)) {
    folders = {*base};
  } else if (std::optional<std::string> home = platform.environmentValue("HOME"); home && isAbsoluteHostPath(*home)) {
    folders = {joinHost(*home, ".local"), joinHost(*home, ".local/state")};
  } else {
    return std::nullopt;
  }
  folders.push_back(joinHost(folders.back(), "pennet"));
  for (const std::string& folder : folders) {
    if (!madeFolder(folder)) return std::nullopt;
  }
  failure = ownFolderState(folders.back());
  if (failure != 0) return std::nullopt;
  return joinHost(folders.back(), std::string(name));
}

}  // namespace host

// The host path is the DOS path without its drive, and PATH_MAX counts the terminating zero.
std::size_t longestFullDosPath() { return PATH_MAX - 1 + 2; }

std::optional<Text> driveDirectory(char drive, std::string_view currentDirectory) {
  if (drive != 'C') return std::nullopt;
  return Text(currentDirectory);
}

Text dosDirectoryOf(std::string_view hostDirectory) {
  Text path = "C:";
  for (char c : hostDirectory) path += c == '/' ? '\\' : c;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() < 3) path += '\\';
  return toCapitals(path);
}

namespace {

// A directory on the way could not be searched: nothing is known to be found there.
HostPath searchFailed(HostPath path, int error) {
  path.error = error;
  path.lastPartFound = false;
  return path;
}

}  // namespace

namespace {

// Where the full DOS path lies. One step ahead, the walk ends at the first part whose look-up is
// not ready to answer at once, with `ahead` saying why.
HostPath walkParts(std::string_view fullDosPath, const std::string& knownDirectory, Pace pace, host::Ahead& ahead) {
  std::vector<std::string> parts = splitDosParts(fullDosPath.substr(std::min<std::size_t>(2, fullDosPath.size())));
  HostPath result{"/", false, true};
  std::size_t known = knownDirectoryParts(parts, knownDirectory);
  if (known > 0) result.path = knownDirectory;
  for (std::size_t i = known; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    Entry entry = result.directoryMissing ? Entry{} : findEntry(result.path, parts[i], pace);
    ahead = entry.ahead;
    if (ahead != host::Ahead::ready) return result;
    if (entry.error) return searchFailed(std::move(result), entry.error);
    std::string name = entry.name.value_or(parts[i]);
    if (last && !entry.name) name = toSmallLetters(name);
    result.path = joinHost(result.path, name);
    if (last) {
      result.lastPartFound = entry.name.has_value();
    } else if (!result.directoryMissing) {
      int state = directoryState(result.path);
      if (state > 0) return searchFailed(std::move(result), state);
      result.directoryMissing = state < 0;
    }
  }
  return result;
}

}  // namespace

HostPath resolveHostPath(std::string_view fullDosPath, const std::string& knownDirectory) {
  host::Ahead ahead = host::Ahead::ready;
  return walkParts(fullDosPath, knownDirectory, Pace::atOnce, ahead);
}

bool resolveAhead(std::string_view fullDosPath, const std::string& knownDirectory) {
  host::Ahead ahead = host::Ahead::ready;
  walkParts(fullDosPath, knownDirectory, Pace::oneStepAhead, ahead);
  return ahead == host::Ahead::stepTaken;
}

std::optional<HostPath> givenHostPath(const std::string& workingDirectory, const std::string& hostText) {
  HostPath result{hostText.starts_with('/') ? hostText : joinHost(workingDirectory, hostText), false, false};
  struct stat status {};
  if (lstat(result.path.c_str(), &status) == 0) {
    result.lastPartFound = true;
    return result;
  }
  if (!meansMissing(errno)) {
    result.error = host::errorOfErrno(errno);
    return result;
  }
  std::size_t lastSeparator = result.path.find_last_of('/');
  int state = lastSeparator > 0 ? directoryState(result.path.substr(0, lastSeparator)) : 0;
  if (state > 0) result.error = state;
  result.directoryMissing = state < 0;
  return result;
}

std::string plainHostPath(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);
  std::string host;
  for (char c : dosPath) host += c == '\\' ? '/' : c;
  return host;
}

}  // namespace console
