// Text lines read from a byte source through a read-ahead buffer. A line ends at CR LF,
// a lone CR or a lone LF; bytes 0 are dropped; a Ctrl-Z ends the text. Once the end is met it
// stays met until the reader is moved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <string_view>

#include "console/text.h"

namespace console {

class LineReader {
 public:
  static constexpr std::size_t bufferSize = 16384;
  // Fills the buffer with the next bytes; returns how many, 0 at the physical end. A failure is
  // the source's to report (it raises).
  using Source = std::function<std::size_t(char* into, std::size_t size)>;

  // The source is asked for up to `readSize` bytes at a time.
  explicit LineReader(Source source, std::size_t readSize = bufferSize)
      : source_(std::move(source)), buffer_(std::make_unique_for_overwrite<char[]>(readSize)), bufferSize_(readSize) {}

  // The next line without its line end; nothing when the end has been met.
  std::optional<Text> readLine();
  // The bytes of a line as it is taken, in one or more runs (zero bytes left out).
  using LineRuns = std::function<void(std::string_view run)>;

  // Moves past the next line without keeping it; false when the end has been met.
  bool skipLine();
  // The same, handing the line's bytes to `runs` on the way.
  bool skipLine(const LineRuns& runs);
  // The rest of the text as readLine would read it line by line, each line ended by one LF (an
  // unended last line too), handed to `runs` in pieces as large as the read-ahead allows. The end is
  // met afterwards.
  void takeRestAsLines(const LineRuns& runs);
  // The end counts as met, as after takeRestAsLines, without the rest being read.
  void passRest() { ended_ = true; }
  // Of the next line's characters, the `length` behind the first `skip` (fewer where the line ends
  // sooner); the rest of the line stays unread. Nothing when the end has been met.
  std::optional<Text> readLinePart(std::size_t skip, std::size_t length);
  // True when the next byte is the physical end or a Ctrl-Z; takes nothing.
  bool atEnd();
  // The next read takes the byte at this offset when the read-ahead holds it (true), the end
  // cleared; otherwise nothing moves (false).
  bool moveWithinBuffer(std::int64_t offset);
  // The source now delivers from this byte offset on: the read-ahead is dropped, the end cleared.
  void moveTo(std::int64_t offset);
  // The 0-based offset of the byte the next read takes.
  std::int64_t nextOffset() const { return bufferStart_ + static_cast<std::int64_t>(next_); }

 private:
  // Takes the next line, or only its first `limit` characters: those behind the first `skip` into
  // `line`, and all its bytes to `runs`, when given. False when the end has been met.
  bool takeLine(Text* line, const LineRuns* runs, std::size_t skip = 0, std::size_t limit = std::string::npos);
  // The next byte without taking it; nothing at the physical end.
  std::optional<char> peek();

  Source source_;
  // Left unwritten until a read fills it: a large read-ahead costs memory only as far as reads reach.
  std::unique_ptr<char[]> buffer_;
  std::size_t bufferSize_;
  std::size_t next_ = 0, filled_ = 0;
  std::int64_t bufferStart_ = 0;
  bool ended_ = false;
};

}  // namespace console
