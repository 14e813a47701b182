// The DOS path rules on any input: a current directory and a path, split at the first NUL byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/dos_path.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

bool refusedInFullPath(char c) {
  auto code = static_cast<unsigned char>(c);
  return code < 32 || std::string_view("\"+,;<=>[]|/").find(c) != std::string_view::npos || (c >= 'a' && c <= 'z') || c == ':';
}

void checkFullPath(const std::string& full) {
  check(full.rfind("C:\\", 0) == 0);
  check(full.size() <= console::longestFullDosPath());
  for (char c : full.substr(2)) check(!refusedInFullPath(c));
  if (full.size() > 3) {
    check(full.back() != '\\');
    check(full.find("\\\\") == std::string::npos);
    check(full.find("\\.\\") == std::string::npos && full.find("\\..\\") == std::string::npos);
    check(full.substr(full.size() - 2) != "\\." && full.substr(full.size() - 3) != "\\..");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view path = split == std::string_view::npos ? input : input.substr(split + 1);
  // The current directory comes from the host in DOS form; its characters are the host's, so
  // only names that the path rules would take are tried.
  std::string hostDirectory = split == std::string_view::npos ? "/home/alice" : std::string(input.substr(0, split));
  std::erase_if(hostDirectory, [](char c) { return c != '/' && refusedInFullPath(c); });
  std::string directory = console::dosDirectoryOf(hostDirectory);

  console::FullDosPath result = console::makeFullDosPath(path, directory);
  check(result.error == 0 || result.error == 64 || result.error == 68);
  if (result.error == 0) {
    checkFullPath(result.path);
    // A full path is its own full form, whatever the current directory.
    console::FullDosPath again = console::makeFullDosPath(result.path, "C:\\ELSEWHERE");
    check(again.error == 0 && again.path == result.path);
    std::string host = console::plainHostPath(result.path);
    check(!host.empty() && host[0] == '/' && host.find('\\') == std::string::npos);
  } else {
    check(result.path.empty());
  }
  std::string dosDirectory = console::dosDirectoryOf(path);
  check(dosDirectory.rfind("C:", 0) == 0 && dosDirectory.find('/') == std::string::npos);
  check(console::equalIgnoringCase(path, directory) == console::equalIgnoringCase(directory, path));
  return 0;
}
