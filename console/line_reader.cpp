#include "console/line_reader.h"

namespace console {
namespace {
constexpr char ctrlZ = 26;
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
  if (atEnd()) return std::nullopt;
  Text line;
  while (true) {
    std::optional<char> byte = peek();
    if (!byte || *byte == ctrlZ) {
      ended_ = true;
      return line;
    }
    ++next_;
    if (*byte == '\n') return line;
    if (*byte == '\r') {
      std::optional<char> following = peek();
      if (following && *following == '\n') ++next_;
      return line;
    }
    if (*byte != '\0') line += *byte;
  }
}

void LineReader::moveTo(std::int64_t offset) {
  bufferStart_ = offset;
  next_ = 0;
  filled_ = 0;
  ended_ = false;
}

}  // namespace console
