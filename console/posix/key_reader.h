// Keys from standard input: a terminal's bytes or a script's, decoded into PC key texts.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "console/terminal.h"
#include "console/timed_key_decoder.h"

namespace console::host {

class KeyReader {
 public:
  using Clock = std::chrono::steady_clock;

  // From a terminal the bytes are decoded as they come in time (console/timed_key_decoder.h);
  // from a script the end of the input ends the keys (a line feed is Enter either way, as the
  // decoder reads it).
  KeyReader(int fd, bool fromTerminal);

  bool fromTerminal() const { return fromTerminal_; }

  // The keys that have arrived; when none is waiting, waits up to `wait` for one, never longer.
  // A signal cuts the wait short. `ended` comes in a call that returns no keys.
  KeyInput read(std::chrono::milliseconds wait);
  // Every key that has arrived, without waiting. A script is read as far as it has come, not one
  // key's bytes at a time as read() takes it.
  KeyInput readWaiting();

  // Asks the terminal where its cursor stands (the request already written by the caller) and
  // waits up to `limit` for the answer; keys typed meanwhile stay queued. An answer that comes
  // later, however slowly, is never taken as keys.
  std::optional<std::pair<int, int>> awaitCursorReport(std::chrono::milliseconds limit);

 private:
  enum class ReadSize { oneKeysWorth, allThatCame };
  // Waits until the deadline for input and decodes what one read brings; false when the wait
  // ended without input (time up, a signal, the end of the input).
  bool readOnce(Clock::time_point deadline, ReadSize size = ReadSize::oneKeysWorth);
  void queue(std::vector<Text> keys);
  // When the pending bytes of a terminal become keys without more.
  std::optional<Clock::time_point> decisionDue() const;

  int fd_;
  bool fromTerminal_;
  TimedKeyDecoder decoder_;
  std::vector<Text> queued_;
  bool ended_ = false;
};

}  // namespace console::host
