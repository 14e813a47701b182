#include "console/posix/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/posix/signals.h"

namespace console::host {

namespace {

using Clock = KeyReader::Clock;

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

TimedKeyDecoder::Time decoderTime(Clock::time_point at) {
  return std::chrono::duration_cast<TimedKeyDecoder::Time>(at.time_since_epoch());
}

}  // namespace

KeyReader::KeyReader(int fd, bool fromTerminal)
    : fd_(fd),
      fromTerminal_(fromTerminal),
      decoder_(fromTerminal ? KeyDecoder::Escapes::altWithWhatFollows : KeyDecoder::Escapes::escOnTheirOwn) {}

KeyInput KeyReader::read(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  // At least one look at the input, even for a wait of zero; one poll() per look.
  for (bool looked = false; queued_.empty() && !ended_; looked = true) {
    const auto now = Clock::now();
    const auto due = decisionDue();
    if (due && now >= *due) {
      queue(decoder_.timePassed(decoderTime(now)));
      break;
    }
    if (looked && now >= deadline) break;
    const auto until = due ? std::min(deadline, *due) : deadline;
    if (!readOnce(until) && Clock::now() < until && !ended_) break;  // a signal: let the program look
  }
  KeyInput input;
  input.keys.swap(queued_);
  input.ended = ended_ && input.keys.empty();
  return input;
}

KeyInput KeyReader::readWaiting() {
  if (!fromTerminal_) {
    while (!ended_ && readOnce(Clock::now(), ReadSize::allThatCame)) {
    }
  }
  return read(std::chrono::milliseconds(0));
}

std::optional<std::pair<int, int>> KeyReader::awaitCursorReport(std::chrono::milliseconds limit) {
  // An answer that came after an earlier question's limit tells where the cursor was then.
  decoder_.takeCursorReport();
  decoder_.expectCursorReport();
  const auto deadline = Clock::now() + limit;
  while (true) {
    if (auto report = decoder_.takeCursorReport()) return report;
    if (ended_ || Clock::now() >= deadline) return std::nullopt;
    readOnce(deadline);
  }
}

bool KeyReader::readOnce(Clock::time_point deadline, ReadSize size) {
  pollfd ready[2] = {{fd_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
  if (poll(ready, 2, millisecondsUntil(deadline)) <= 0) return false;
  if (ready[1].revents != 0) {
    drainSignalWakes();
    return false;
  }
  if (ready[0].revents == 0) return false;
  // A script's bytes are taken one at a time, so that none beyond the key being decided is read:
  // what follows is left for a child that the program starts (F10's shell, the spell checker).
  char buffer[4096];
  const bool oneByte = !fromTerminal_ && size == ReadSize::oneKeysWorth;
  ssize_t count = ::read(fd_, buffer, oneByte ? 1 : sizeof buffer);
  if (count > 0) {
    queue(decoder_.bytesCame(std::string_view(buffer, static_cast<std::size_t>(count)), decoderTime(Clock::now())));
    return true;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // The end of the input, or a terminal that is gone: what is pending becomes keys, and no key
  // will come again.
  queue(decoder_.ended());
  ended_ = true;
  return false;
}

void KeyReader::queue(std::vector<Text> keys) {
  for (Text& key : keys) queued_.push_back(std::move(key));
}

std::optional<Clock::time_point> KeyReader::decisionDue() const {
  if (!fromTerminal_) return std::nullopt;
  const auto due = decoder_.decisionDue();
  if (!due) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(*due));
}

}  // namespace console::host
