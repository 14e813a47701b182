// Where appending starts, on any reply: behind the last byte, or at an end-of-file mark (Ctrl-Z
// with only Ctrl-Z or zero padding behind it) among the last 128 bytes, which the text replaces;
// the line end is the one of the last line end before that place. Nothing before it changes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/files.h"
#include "console/testing/memory_platform.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz_support::check;

namespace {

bool isPadding(char byte) { return byte == '\x1a' || byte == '\0'; }

// Where the appended text must start, by the rule above.
std::size_t expectedStart(std::string_view reply) {
  const std::size_t windowStart = reply.size() > 128 ? reply.size() - 128 : 0;
  std::size_t paddingStart = reply.size();
  while (paddingStart > windowStart && isPadding(reply[paddingStart - 1])) --paddingStart;
  const std::size_t mark = reply.find('\x1a', paddingStart);
  return mark == std::string_view::npos ? reply.size() : mark;
}

std::string expectedLineEnd(std::string_view before) {
  const std::size_t last = before.find_last_of("\r\n");
  if (last == std::string_view::npos) return "\n";
  const bool loneLineFeed = before[last] == '\n' && (last == 0 || before[last - 1] != '\r');
  return loneLineFeed ? "\n" : "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz_support::scratchDirectory() + "/reply.txt";
  fuzz_support::writeBytes(path, reply);
  console::MemoryPlatform platform;
  platform.cwd = fuzz_support::scratchDirectory();
  {
    console::Files files(platform);
    files.openForAppending("REPLY.TXT", 2);
    files.writeLine(2, "signed");
    files.closeFile(2);
  }
  const std::size_t start = expectedStart(reply);
  const std::string expected = std::string(reply.substr(0, start)) + "signed" + expectedLineEnd(reply.substr(0, start));
  check(fuzz_support::readBytes(path) == expected);
  return 0;
}
