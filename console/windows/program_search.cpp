#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "console/host.h"

namespace console::host {

namespace {

bool isFile(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(file, ignored);
}

// A name as it stands when it has an extension, else with each extension of PATHEXT.
bool foundAs(const std::filesystem::path& candidate) {
  if (candidate.has_extension() && isFile(candidate)) return true;
  const char* named = std::getenv("PATHEXT");
  std::istringstream extensions(named != nullptr && *named != '\0' ? named : ".COM;.EXE;.BAT;.CMD");
  for (std::string extension; std::getline(extensions, extension, ';');) {
    if (!extension.empty() && isFile(std::filesystem::path(candidate) += extension)) return true;
  }
  return false;
}

}  // namespace

// cmd.exe finds a program in the current directory (PENNET's directory, where PENNET runs the
// spell checker), then in each directory of PATH (separated by ";").
bool programFound(const std::string& program, const std::string& pennetDirectory, const std::string& searchPath) {
  if (program.find_first_of("/\\:") != std::string::npos) return foundAs(program);
  std::istringstream directories(pennetDirectory + ";" + searchPath);
  for (std::string directory; std::getline(directories, directory, ';');) {
    if (foundAs(std::filesystem::path(directory.empty() ? "." : directory) / program)) return true;
  }
  return false;
}

}  // namespace console::host
