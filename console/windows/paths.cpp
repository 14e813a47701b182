// DOS paths on a Windows host: drive letters are real, the host path is the DOS path itself and the
// file system already matches names without regard to case.
#include <windows.h>

#include <algorithm>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/run_time_error.h"
#include "console/windows/error.h"
#include "console/windows/wide_text.h"

namespace console {
namespace {

bool namesDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

std::optional<DWORD> attributesOf(const std::string& path) {
  DWORD attributes = GetFileAttributesW(windows::widePathOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

}  // namespace

namespace host {

std::string_view userDirectoryPlaces() { return "%PENNET_HOME%, else %APPDATA%\\pennet"; }

// %APPDATA%; Windows has no older place.
SettingsPlaces settingsPlaces(Platform& platform) {
  std::optional<std::string> appData = platform.environmentValue("APPDATA");
  if (appData && appData->empty()) appData.reset();
  return {appData, std::nullopt};
}

std::string joinHostPath(const std::string& directory, std::string_view name) {
  const bool separated = directory.ends_with('\\') || directory.ends_with('/') || (directory.size() == 2 && namesDrive(directory));
  return directory + (separated ? "" : "\\") + std::string(name);
}

// "C:\dir" and "\\server\share" are absolute; "C:dir" and "\dir" depend on a current directory.
bool isAbsoluteHostPath(std::string_view path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && namesDrive(path) && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

bool isHostDirectory(const std::string& path) {
  std::optional<DWORD> attributes = attributesOf(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int makeHostDirectories(const std::string& path) {
  for (std::size_t end = path.find_first_of("\\/", 3); true; end = path.find_first_of("\\/", end + 1)) {
    const std::string directory = path.substr(0, end);
    if (!isHostDirectory(directory) && !CreateDirectoryW(windows::widePathOf(directory).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return windows::runTimeErrorOf(GetLastError(), true);
    }
    if (end == std::string::npos) break;
  }
  return isHostDirectory(path) ? 0 : error::pathFileAccessError;
}

// %LOCALAPPDATA% is the user's own: its rights keep other users out.
std::optional<std::string> userStateFile(Platform& platform, std::string_view name, int& failure) {
  failure = 0;
  std::optional<std::string> localAppData = platform.environmentValue("LOCALAPPDATA");
  if (!localAppData || localAppData->empty()) return std::nullopt;
  const std::string folder = *localAppData + "\\pennet";
  if (makeHostDirectories(folder) != 0) return std::nullopt;
  return folder + "\\" + std::string(name);
}

}  // namespace host

// Windows' long paths: 32,767 characters with the "\\?\" in front that the file calls give them.
std::size_t longestFullDosPath() { return 32767 - 4; }

std::optional<Text> driveDirectory(char drive, std::string_view currentDirectory) {
  if (namesDrive(currentDirectory) && toCapitals(currentDirectory.substr(0, 1))[0] == drive) {
    return Text(currentDirectory);
  }
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  UINT type = GetDriveTypeW(root);
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return std::nullopt;
  // "X:" alone names the drive's own current directory.
  const wchar_t onDrive[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  wchar_t full[MAX_PATH + 1];
  DWORD length = GetFullPathNameW(onDrive, MAX_PATH + 1, full, nullptr);
  if (length == 0 || length > MAX_PATH) return Text{drive, ':', '\\'};
  return dosDirectoryOf(windows::textOf(std::wstring_view(full, length)));
}

// A directory without a drive letter lies on drive C.
Text dosDirectoryOf(std::string_view hostDirectory) {
  Text path(hostDirectory);
  if (!namesDrive(path)) path.insert(0, "C:");
  std::replace(path.begin(), path.end(), '/', '\\');
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() == 2 && namesDrive(path)) path += '\\';
  return toCapitals(path);
}

HostPath resolveHostPath(std::string_view fullDosPath, const std::string& /*knownDirectory*/) {
  HostPath result{std::string(fullDosPath), false, false};
  std::size_t lastSeparator = result.path.rfind('\\');
  if (lastSeparator == std::string::npos) return result;
  std::string directory = result.path.substr(0, lastSeparator);
  if (directory.size() == 2 && namesDrive(directory)) directory += '\\';
  std::optional<DWORD> directoryAttributes = attributesOf(directory);
  result.directoryMissing = !directoryAttributes || !(*directoryAttributes & FILE_ATTRIBUTE_DIRECTORY);
  result.lastPartFound = !result.directoryMissing && attributesOf(result.path).has_value();
  return result;
}

// The file system finds every name at once, whatever its case.
bool resolveAhead(std::string_view /*fullDosPath*/, const std::string& /*knownDirectory*/) { return false; }

// The DOS path of a given name is already the host's own; the file system matches it without
// regard to case.
std::optional<HostPath> givenHostPath(const std::string& /*workingDirectory*/, const std::string& /*hostText*/) {
  return std::nullopt;
}

std::string plainHostPath(std::string_view dosPath) { return std::string(dosPath); }

}  // namespace console
