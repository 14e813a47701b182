// PENRUN's command on any first line of bat.loc and any arguments: the first line, one blank and
// the arguments, each quoted as one word, so that a POSIX shell splits the rest back into exactly
// the arguments as they were given; the command runs whatever its length.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/program.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "launcher/launcher.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz_support::check;

namespace {

// The words a POSIX shell makes of blanks, single-quoted runs and backslash escapes (all that the
// quoting writes); nothing when anything else would take part.
std::optional<std::vector<std::string>> shellWords(std::string_view text) {
  std::vector<std::string> words;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      inWord = false;
      continue;
    }
    if (!inWord) words.emplace_back();
    inWord = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      words.back() += text.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '\\' && i + 1 < text.size()) {
      words.back() += text[++i];
    } else {
      return std::nullopt;
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line, then the arguments, separated by zero bytes.
  const std::vector<std::string> pieces = fuzz_support::piecesOf(data, size, 7, size);
  std::string firstLine;
  for (char c : pieces.front()) {
    if (c != '\r' && c != '\n' && c != '\x1a') firstLine += c;
  }
  const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());
  const std::string& directory = fuzz_support::scratchDirectory();
  fuzz_support::writeBytes(directory + "/bat.loc", firstLine + "\n");
  console::MemoryTerminal terminal;
  terminal.setInteractive(false);
  console::MemoryPlatform platform;
  platform.cwd = directory;
  platform.args = arguments;
  const int code = console::runProgram("PENRUN", terminal, platform, launcher::run);
  check(code == 0 && platform.children.size() == 1);
  const std::string& command = platform.children.front().back();
  check(command.compare(0, firstLine.size() + 1, firstLine + " ") == 0);
  const auto words = shellWords(std::string_view(command).substr(firstLine.size() + 1));
  check(words.has_value() && *words == arguments);
  return 0;
}
