#include "console/line_reader.h"

#include <algorithm>

namespace console {
namespace {
constexpr char ctrlZ = 26;

// The bytes that end a line, end the text, or are dropped from it.
constexpr std::array<bool, 256> breaksLine = [] {
  std::array<bool, 256> table{};
  for (unsigned char byte : {'\n', '\r', '\0', static_cast<char>(ctrlZ)}) table[byte] = true;
  return table;
}();
}

std::optional<char> LineReader::peek() {
  if (next_ == filled_) {
    bufferStart_ += static_cast<std::int64_t>(filled_);
    next_ = 0;
    filled_ = 0;
    filled_ = source_(buffer_.data(), buffer_.size());
    if (filled_ == 0) return std::nullopt;
  }
  return buffer_[next_];
}

bool LineReader::atEnd() {
  if (!ended_) {
    std::optional<char> byte = peek();
    ended_ = !byte || *byte == ctrlZ;
  }
  return ended_;
}

std::optional<Text> LineReader::readLine() {
  Text line;
  if (!takeLine(&line, nullptr)) return std::nullopt;
  return line;
}

bool LineReader::skipLine() { return takeLine(nullptr, nullptr); }

bool LineReader::skipLine(const LineRuns& runs) { return takeLine(nullptr, &runs); }

bool LineReader::takeLine(Text* line, const LineRuns* runs) {
  if (atEnd()) return false;
  while (peek()) {
    // Take the run of ordinary bytes up to the next byte that ends or breaks the line.
    const char* start = buffer_.data() + next_;
    const char* stop = buffer_.data() + filled_;
    const char* special = std::find_if(start, stop, [](char byte) { return breaksLine[static_cast<unsigned char>(byte)]; });
    if (line) line->append(start, special);
    if (runs && special != start) (*runs)(std::string_view(start, static_cast<std::size_t>(special - start)));
    next_ += static_cast<std::size_t>(special - start);
    if (special == stop) continue;
    const char byte = *special;
    if (byte == ctrlZ) break;
    ++next_;
    if (byte == '\n') return true;
    if (byte == '\r') {
      std::optional<char> following = peek();
      if (following && *following == '\n') ++next_;
      return true;
    }
  }
  ended_ = true;
  return true;
}

void LineReader::moveTo(std::int64_t offset) {
  bufferStart_ = offset;
  next_ = 0;
  filled_ = 0;
  ended_ = false;
}

}  // namespace console
