#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "console/host.h"

namespace console::host {

namespace {

bool isProgram(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(file, ignored) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

// The shell looks for a name without a "/" in each directory of PATH (an empty one is ".").
bool programFound(const std::string& program, const std::string& /*pennetDirectory*/, const std::string& searchPath) {
  if (program.find('/') != std::string::npos) return isProgram(program);
  std::istringstream directories(searchPath);
  for (std::string directory; std::getline(directories, directory, ':');) {
    if (isProgram(std::filesystem::path(directory.empty() ? "." : directory) / program)) return true;
  }
  return false;
}

}  // namespace console::host
