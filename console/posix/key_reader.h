// Keys from standard input: a terminal's bytes or a script's, decoded into PC key texts.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal.h"

namespace console::host {

class KeyReader {
 public:
  using Clock = std::chrono::steady_clock;

  // From a terminal a lone ESC becomes Esc once no byte follows within escapeWait, and the rest of
  // a key's sequence that comes later, within lateRestWait, still completes that key instead of
  // being read as letters and digits; from a script the end of the input ends the keys (a line
  // feed is Enter either way, as the decoder reads it).
  KeyReader(int fd, bool fromTerminal);

  bool fromTerminal() const { return fromTerminal_; }

  // The keys that have arrived; when none is waiting, waits up to `wait` for one, never longer.
  // A signal cuts the wait short. `ended` comes in a call that returns no keys.
  KeyInput read(std::chrono::milliseconds wait);
  // Every key that has arrived, without waiting. A script is read as far as it has come, not one
  // key's bytes at a time as read() takes it.
  KeyInput readWaiting();

  // Asks the terminal where its cursor stands (the request already written by the caller) and
  // waits up to `limit` for the answer; keys typed meanwhile stay queued.
  std::optional<std::pair<int, int>> awaitCursorReport(std::chrono::milliseconds limit);

  static constexpr std::chrono::milliseconds escapeWait{30};
  static constexpr std::chrono::milliseconds lateRestWait{1000};

 private:
  enum class ReadSize { oneKeysWorth, allThatCame };
  // Waits until the deadline for input and decodes what one read brings; false when the wait
  // ended without input (time up, a signal, the end of the input).
  bool readOnce(Clock::time_point deadline, ReadSize size = ReadSize::oneKeysWorth);
  void queue(std::vector<Text> keys);
  bool escapeTimedOut(Clock::time_point now) const;

  int fd_;
  bool fromTerminal_;
  KeyDecoder decoder_;
  std::vector<Text> queued_;
  bool ended_ = false;
  Clock::time_point lastByte_{};
  Clock::time_point lateRestUntil_{};
};

}  // namespace console::host
