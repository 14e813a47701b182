// A terminal's key bytes decoded as they come in time: when no byte follows, what is pending
// becomes keys, and the rest of a sequence that a slow link delays still completes its key.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/text.h"

namespace console {

class TimedKeyDecoder {
 public:
  using Time = std::chrono::milliseconds;  // on a monotonic clock

  // A lone ESC, or a sequence broken off, becomes keys once no byte has followed for escapeWait.
  static constexpr Time escapeWait{30};
  // After that, a rest of the sequence still completes its key as long as each of its bytes comes
  // within lateRestWait of the byte before it.
  static constexpr Time lateRestWait{1000};

  explicit TimedKeyDecoder(KeyDecoder::Escapes escapes);

  // Bytes that came at `at`; returns the keys they complete.
  std::vector<Text> bytesCame(std::string_view bytes, Time at);
  // When the pending bytes become keys if nothing follows; nothing while none wait for a time
  // (the start of an expected cursor report waits for its rest however long it takes).
  std::optional<Time> decisionDue() const;
  // No byte came up to `now`: the keys that are due by then.
  std::vector<Text> timePassed(Time now);
  // No byte will come again: whatever is pending becomes keys.
  std::vector<Text> ended() { return decoder_.flushPending(); }

  bool pending() const { return decoder_.pending(); }
  void expectCursorReport() { decoder_.expectCursorReport(); }
  std::optional<std::pair<int, int>> takeCursorReport() { return decoder_.takeCursorReport(); }

 private:
  KeyDecoder decoder_;
  Time lastByte_{};
  Time lateRestUntil_{};
};

}  // namespace console
