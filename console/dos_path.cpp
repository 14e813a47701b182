#include "console/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "console/run_time_error.h"

namespace console {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isRefused(char c) {
  auto code = static_cast<unsigned char>(c);
  return code < 32 || std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string> splitParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (isSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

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

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerLetter(a[i]) != lowerLetter(b[i])) return false;
  }
  return true;
}

Text dosDirectoryOf(std::string_view hostDirectory) {
  Text path = "C:";
  for (char c : hostDirectory) path += c == '/' ? '\\' : c;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() < 3) path += '\\';
  return toCapitals(path);
}

FullDosPath makeFullDosPath(std::string_view path, std::string_view currentDirectory) {
  std::string_view directory = currentDirectory;
  if (path.size() >= 2 && path[1] == ':') {
    if (path[0] != 'C' && path[0] != 'c') return {{}, error::deviceUnavailable};
    path.remove_prefix(2);
  }
  for (char c : path) {
    if (isRefused(c)) return {{}, error::badFileName};
  }
  if (!path.empty() && isSeparator(path[0])) directory = {};
  if (directory.size() >= 2 && directory[1] == ':') directory.remove_prefix(2);

  std::vector<std::string> parts;
  for (const auto& given : {splitParts(directory), splitParts(path)}) {
    for (const auto& part : given) {
      if (part == ".") continue;
      if (part == "..") {
        if (parts.empty()) return {{}, error::badFileName};
        parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  }
  Text full = "C:";
  for (const auto& part : parts) full += "\\" + part;
  if (parts.empty()) full += "\\";
  if (full.size() > maxFullPathLength) return {{}, error::badFileName};
  return {toCapitals(full), 0};
}

HostPath resolveHostPath(std::string_view fullDosPath) {
  std::vector<std::string> parts = splitParts(fullDosPath.substr(std::min<std::size_t>(2, fullDosPath.size())));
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
