#include "console/command_line.h"

#include <algorithm>

namespace console {
namespace {

std::string joinedByBlanks(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace

Text commandLineTextOf(const std::vector<std::string>& words) {
  Text line = joinedByBlanks(words);
  std::replace(line.begin(), line.end(), '/', '\\');
  // Kept whole, however long: a reply path cut short could name another file, while a path too
  // long to open is refused as such.
  return toCapitals(trimLeadingBlanks(line));
}

std::optional<HostPath> commandLineHostPath(Platform& platform) {
  const std::vector<std::string> words = platform.arguments();
  const std::string given = joinedByBlanks(words);
  const Text named = commandLineTextOf(words);
  if (given.empty() || (named.size() >= 2 && named[1] == ':')) return std::nullopt;
  return givenHostPath(platform.workingDirectory(), given);
}

}  // namespace console
