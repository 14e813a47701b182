// DOS paths on a POSIX host: drive C: is the root, names match without regard to case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "console/dos_path.h"
#include "console/host.h"

namespace console {
namespace {

char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDirectory(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The entry of the host directory that the DOS name part stands for, if there is one.
std::optional<std::string> findEntry(const std::string& directory, const std::string& part) {
  DIR* listing = opendir(directory.c_str());
  if (!listing) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == part) {
      found = part;
      break;
    }
    if (equalIgnoringCase(name, part) && (!found || name < *found)) found = std::string(name);
  }
  closedir(listing);
  return found;
}

std::string joinHost(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

namespace host {

// $PENNET_HOME (relative to the working directory when it is not absolute), else
// ${XDG_CONFIG_HOME:-~/.config}/pennet, else the older ~/.pennet.
std::optional<std::string> userDirectory(Platform& platform) {
  auto isAbsolute = [](const std::optional<std::string>& path) { return path && path->starts_with('/'); };
  std::vector<std::string> candidates;
  if (std::optional<std::string> named = platform.environmentValue("PENNET_HOME"); named && !named->empty()) {
    candidates.push_back(isAbsolute(named) ? *named : joinHost(platform.workingDirectory(), *named));
  } else if (std::optional<std::string> home = platform.environmentValue("HOME"); isAbsolute(home)) {
    std::optional<std::string> config = platform.environmentValue("XDG_CONFIG_HOME");
    candidates.push_back((isAbsolute(config) ? *config : joinHost(*home, ".config")) + "/pennet");
    candidates.push_back(joinHost(*home, ".pennet"));
  }
  for (const std::string& candidate : candidates) {
    if (isDirectory(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace host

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

HostPath resolveHostPath(std::string_view fullDosPath) {
  std::vector<std::string> parts = splitDosParts(fullDosPath.substr(std::min<std::size_t>(2, fullDosPath.size())));
  HostPath result{"/", false, true};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::optional<std::string> entry = result.directoryMissing ? std::nullopt : findEntry(result.path, parts[i]);
    std::string name = entry.value_or(parts[i]);
    if (last && !entry) {
      for (char& c : name) c = lowerLetter(c);
    }
    result.path = joinHost(result.path, name);
    if (last) {
      result.lastPartFound = entry.has_value();
    } else if (!result.directoryMissing && !isDirectory(result.path)) {
      result.directoryMissing = true;
    }
  }
  return result;
}

std::string plainHostPath(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);
  std::string host;
  for (char c : dosPath) host += c == '\\' ? '/' : c;
  return host;
}

}  // namespace console
