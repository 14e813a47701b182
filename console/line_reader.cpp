#include "console/line_reader.h"

#include <algorithm>
#include <array>

#include "console/byte_scan.h"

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
    filled_ = source_(buffer_.get(), bufferSize_);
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

std::optional<Text> LineReader::readLinePart(std::size_t skip, std::size_t length) {
  Text part;
  if (!takeLine(&part, nullptr, skip, skip + length)) return std::nullopt;
  return part;
}

bool LineReader::takeLine(Text* line, const LineRuns* runs, std::size_t skip, std::size_t limit) {
  if (atEnd()) return false;
  std::size_t taken = 0;  // characters of the line so far
  while (peek()) {
    if (taken == limit) return true;
    // Take the run of ordinary bytes up to the next byte that ends or breaks the line.
    const char* start = buffer_.get() + next_;
    const char* stop = start + std::min(filled_ - next_, limit - taken);
    const char* special = findByte(start, stop, mayHoldByteBelow<ctrlZ + 1>,
                                   [](char byte) { return breaksLine[static_cast<unsigned char>(byte)]; });
    const std::size_t run = static_cast<std::size_t>(special - start);
    if (line && taken + run > skip) line->append(start + (skip > taken ? skip - taken : 0), special);
    if (runs && run > 0) (*runs)(std::string_view(start, run));
    taken += run;
    next_ += run;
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

void LineReader::takeRestAsLines(const LineRuns& runs) {
  // A line feed passes through as it is; the other bytes that end or break a line are rare in text.
  bool lineOpen = false;  // bytes of a line without its end have been taken
  while (!ended_ && peek()) {
    const char* start = buffer_.get() + next_;
    const char* stop = buffer_.get() + filled_;
    const char* other = findAnyOf<'\r', '\0', ctrlZ>(start, stop);
    if (other != start) {
      runs(std::string_view(start, static_cast<std::size_t>(other - start)));
      lineOpen = other[-1] != '\n';
      next_ += static_cast<std::size_t>(other - start);
    }
    if (other == stop) continue;
    if (*other == ctrlZ) break;
    ++next_;
    if (*other == '\0') {
      lineOpen = true;
      continue;
    }
    runs("\n");  // a CR, or a CR LF
    lineOpen = false;
    std::optional<char> following = peek();
    if (following && *following == '\n') ++next_;
  }
  if (lineOpen) runs("\n");
  ended_ = true;
}

bool LineReader::moveWithinBuffer(std::int64_t offset) {
  if (offset < bufferStart_ || offset >= bufferStart_ + static_cast<std::int64_t>(filled_)) return false;
  next_ = static_cast<std::size_t>(offset - bufferStart_);
  ended_ = false;
  return true;
}

void LineReader::moveTo(std::int64_t offset) {
  bufferStart_ = offset;
  next_ = 0;
  filled_ = 0;
  ended_ = false;
}

}  // namespace console
