/*
 * Finds programs by the PATH rules of a POSIX shell and words advice for a directory PATH lacks.
 * One splitter turns PATH into an ordered list, which the look-up of a program, the search for
 * this process's own file and the membership test all walk; the first two accept a candidate
 * through the same file test. PATH comes in as a parameter, except for the own path, which reads
 * the environment.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace console::host {

namespace {

bool isProgram(const std::filesystem::path& file) {
  std::error_code ignored;
  // Directories usually carry execute permission too, so access() alone would take one for a
  // program.
  return std::filesystem::is_regular_file(file, ignored) && access(file.c_str(), X_OK) == 0;
}

// The PATH's directories in order; an empty one is ".".
std::vector<std::string> searchDirectories(const std::string& searchPath) {
  std::vector<std::string> directories;
  std::string_view rest = searchPath;
  while (!rest.empty()) {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    directories.emplace_back(colon == 0 ? "." : rest.substr(0, colon));
    // The last directory has no colon after it; the bound keeps remove_prefix within the view.
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  return directories;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace

// The shell looks for a name without a "/" in each directory of PATH (an empty one is ".").
bool programFound(const std::string& program, const std::string& /*pennetDirectory*/, const std::string& searchPath) {
  if (program.find('/') != std::string::npos) return isProgram(program);
  for (const std::string& directory : searchDirectories(searchPath)) {
    if (isProgram(std::filesystem::path(directory) / program)) return true;
  }
  return false;
}

// The path that started the program, made absolute; a bare name is where the shell found it.
std::string ownProgramPath(const char* argv0) {
  std::string path = argv0 != nullptr ? argv0 : "";
  // A name with a "/" skips the search. A bare name found nowhere stays as it is and is then taken
  // relative to the working directory.
  if (path.find('/') == std::string::npos) {
    const char* searchPath = std::getenv("PATH");
    for (const std::string& directory : searchDirectories(searchPath ? searchPath : "")) {
      if (isProgram(std::filesystem::path(directory) / path)) {
        path = directory + "/" + path;
        break;
      }
    }
  }
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  // Works on the text alone, without following links: "./tool" started in /work becomes
  // "/work/tool".
  return absolute.lexically_normal().string();
}

std::string programFileName(std::string_view program) { return std::string(program); }

std::string_view defaultEditor() { return "vi"; }

// Compares spellings, so "/opt/bin/" equals "/opt/bin", but a link to that directory does not.
bool onSearchPath(const std::string& directory, const std::string& searchPath) {
  const std::vector<std::string> directories = searchDirectories(searchPath);
  return std::any_of(directories.begin(), directories.end(),
                     [&](const std::string& entry) { return withoutTrailingSlashes(entry) == withoutTrailingSlashes(directory); });
}

std::string searchPathAdvice(const std::string& directory) {
  return "Add " + directory + " to your PATH, for example with this line in ~/.profile:\n  export PATH=" +
         quoteForSystemShell(directory) + ":\"$PATH\"\n";
}

}  // namespace console::host
