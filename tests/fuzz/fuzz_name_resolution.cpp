// The case-insensitive look-up of a name the logic builds: among the directory's entries an exact
// byte match wins, else the first match without regard to the case of a to z in byte order, else
// the name in lower case (the name under which it would be created).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_path.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz_support::check;

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Names a directory can hold and a DOS path can name: letters, digits and a few marks.
std::string nameOf(std::string_view bytes) {
  static const std::string_view alphabet = "aAbBcC.-_1";
  std::string name;
  for (char byte : bytes) name += alphabet[static_cast<unsigned char>(byte) % alphabet.size()];
  return name == "." || name == ".." ? name + "x" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Entries and the looked-for name, separated by zero bytes; the last piece is the name.
  std::vector<std::string> pieces = fuzz_support::piecesOf(data, size, 9, 12);
  const std::string wanted = nameOf(pieces.back());
  if (wanted.empty()) return 0;
  pieces.pop_back();
  const std::filesystem::path directory = std::filesystem::path(fuzz_support::scratchDirectory()) / "names";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directory(directory);
  std::set<std::string> entries;
  for (const std::string& piece : pieces) {
    const std::string entry = nameOf(piece);
    if (entry.empty()) continue;
    fuzz_support::writeBytes((directory / entry).string(), "");
    entries.insert(entry);
  }
  const console::Text dosDirectory = console::dosDirectoryOf(directory.string());
  const console::FullDosPath full = console::makeFullDosPath(dosDirectory + "\\" + wanted, dosDirectory);
  if (full.error != 0) return 0;
  const std::string part = full.path.substr(full.path.rfind('\\') + 1);
  std::string expected;
  if (entries.count(part)) {
    expected = part;
  } else {
    for (const std::string& entry : entries) {  // in byte order
      if (sameIgnoringCase(entry, part)) {
        expected = entry;
        break;
      }
    }
  }
  if (expected.empty()) std::transform(part.begin(), part.end(), std::back_inserter(expected), lower);
  const console::HostPath host = console::resolveHostPath(full.path, fuzz_support::scratchDirectory());
  check(host.path == (directory / expected).string());
  check(host.lastPartFound == entries.count(expected) > 0);
  return 0;
}
