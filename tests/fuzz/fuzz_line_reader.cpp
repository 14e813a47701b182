// The line reader on any bytes, delivered in pieces of varying size, against a plain model of the
// line rules: the text ends at the first Ctrl-Z; a line ends at CR LF, a lone CR or a lone LF;
// bytes 0 are dropped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

std::vector<std::string> modelLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else if (c != '\0') {
      line += c;
    }
  }
  if (!line.empty() || (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n')) lines.push_back(line);
  return lines;
}

std::vector<std::string> readAll(console::LineReader& reader, std::size_t size) {
  std::vector<std::string> lines;
  std::int64_t last = reader.nextOffset();
  while (!reader.atEnd()) {
    std::optional<std::string> line = reader.readLine();
    check(line.has_value());
    check(line->find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string::npos);
    check(reader.nextOffset() > last && reader.nextOffset() <= static_cast<std::int64_t>(size));
    last = reader.nextOffset();
    lines.push_back(*line);
  }
  check(!reader.readLine().has_value());
  check(reader.atEnd());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the largest piece the source hands over at a time.
  std::size_t piece = data[0] % 64 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t at = 0;
  console::LineReader reader([&](char* into, std::size_t room) {
    std::size_t n = std::min({room, piece, bytes.size() - at});
    std::memcpy(into, bytes.data() + at, n);
    at += n;
    return n;
  });
  std::vector<std::string> expected = modelLines(bytes);
  check(readAll(reader, bytes.size()) == expected);
  at = 0;
  reader.moveTo(0);
  check(readAll(reader, bytes.size()) == expected);
  return 0;
}
