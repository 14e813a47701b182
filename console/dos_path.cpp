/*
 * Makes DOS paths absolute by text work alone; the host is asked only for a drive's directory and
 * the length limit. makeFullDosPath settles the drive, checks the characters, then joins the parts
 * of directory and path on one stack. Refusals come back as error numbers in the result, not as
 * exceptions.
 */
#include "console/dos_path.h"

#include <optional>
#include <string>
#include <vector>

#include "console/run_time_error.h"

namespace console {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isRefused(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and be refused as
  // control characters.
  auto code = static_cast<unsigned char>(c);
  return code < 32 || std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

bool namesDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

std::vector<std::string> splitDosParts(std::string_view path) {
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
  // A last part with no separator behind it is still pending here.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (smallLetterOf(a[i]) != smallLetterOf(b[i])) return false;
  }
  return true;
}

bool isBelow(std::string_view path, std::string_view directory) {
  // The "\" must follow directly, so "C:\HOMER" is not below "C:\HOME"; the directory is therefore
  // given without a "\" at its end.
  return path.size() > directory.size() && path[directory.size()] == '\\' &&
         equalIgnoringCase(path.substr(0, directory.size()), directory);
}

FullDosPath makeFullDosPath(std::string_view path, std::string_view currentDirectory) {
  Text directory(currentDirectory);
  char drive = namesDrive(directory) ? capitalOf(directory[0]) : 'C';
  if (namesDrive(path)) {
    drive = capitalOf(path[0]);
    std::optional<Text> onDrive = driveDirectory(drive, currentDirectory);
    if (!onDrive) return {{}, error::deviceUnavailable};
    directory = *onDrive;
    // The drive's colon has to go before the check below, which refuses colons.
    path.remove_prefix(2);
  }
  // The current directory is the host's own and may hold characters that names given here may
  // not; it stays usable also when the caller spells it out in front of a name.
  std::string_view checked = path;
  // With "\A+B" as directory, "\A+B\X" has only "\X" checked; path itself keeps its full text for
  // the join.
  if (std::string_view here = std::string_view(directory).substr(namesDrive(directory) ? 2 : 0);
      here.size() > 1 && checked.size() > here.size() && isSeparator(checked[here.size()]) &&
      equalIgnoringCase(checked.substr(0, here.size()), here)) {
    checked.remove_prefix(here.size());
  }
  for (char c : checked) {
    if (isRefused(c)) return {{}, error::badFileName};
  }
  // A leading separator starts at the root but keeps the drive chosen above.
  if (!path.empty() && isSeparator(path[0])) directory.clear();
  if (namesDrive(directory)) directory.erase(0, 2);

  std::vector<std::string> parts;
  for (const auto& given : {splitDosParts(directory), splitDosParts(path)}) {
    for (const auto& part : given) {
      if (part == ".") continue;
      if (part == "..") {
        // Going above the root is refused, not ignored: from "C:\HOME", "..\X" gives "C:\X", while
        // "..\..\X" is error 64.
        if (parts.empty()) return {{}, error::badFileName};
        parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  }
  Text full{drive, ':'};
  for (const auto& part : parts) full += "\\" + part;
  // The root has no parts to bring a "\", so it gets its own.
  if (parts.empty()) full += "\\";
  if (full.size() > longestFullDosPath()) {
    return {{}, error::badFileName,
            "Path longer than the system takes: " + std::to_string(full.size()) + " characters."};
  }
  return {toCapitals(full), 0};
}

}  // namespace console
