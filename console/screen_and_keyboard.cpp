#include "console/screen_and_keyboard.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "console/run_time_error.h"

namespace console {

namespace {

using std::chrono::milliseconds;

// How long a pause sleeps at a time once the input has ended (which answers at once).
constexpr milliseconds endedInputSlice{50};

constexpr long longestPause = 131071;
constexpr int lowestFrequency = 37;
constexpr int highestFrequency = 32767;

milliseconds ticksToMilliseconds(long ticks) {
  // Rounded up, so that a pause never ends before its last tick.
  return milliseconds((ticks * 10000 + 181) / 182);
}

}  // namespace

long pauseTicks(long seconds) { return 18 * seconds + (seconds + 2) / 5; }

ScreenAndKeyboard::ScreenAndKeyboard(Terminal& terminal) : terminal_(terminal) {}

bool ScreenAndKeyboard::takeInput(milliseconds wait) { return queueInput(terminal_.readKeys(wait)); }

void ScreenAndKeyboard::takeWaitingInput() { queueInput(terminal_.readWaitingKeys()); }

bool ScreenAndKeyboard::queueInput(KeyInput input) {
  inputEnded_ = input.ended;
  for (auto& key : input.keys) queue_.push_back(std::move(key));
  return !input.keys.empty() || input.keyWentDown;
}

void ScreenAndKeyboard::checkStop() {
  if (int signal = terminal_.stopSignal(); signal != 0) throw ProgramEnd{128 + signal};
}

Text ScreenAndKeyboard::pollKey() { return pollKey({}, milliseconds(0)); }

Text ScreenAndKeyboard::pollKey(const AheadWork& ahead, milliseconds pause) {
  if (queue_.empty()) takeInput(milliseconds(0));
  if (queue_.empty() && !inputEnded_) {
    present();
    waitWorkingAhead(ahead, pause);
  }
  wakeLimit_.reset();
  checkStop();
  if (queue_.empty()) {
    if (inputEnded_) raiseRunTimeError(error::inputPastEndOfFile, address::pollKey);
    return {};
  }
  Text key = std::move(queue_.front());
  queue_.pop_front();
  return key;
}

void ScreenAndKeyboard::pauseSeconds(long seconds) {
  if (seconds < 0 || seconds > longestPause) raiseRunTimeError(error::illegalFunctionCall, address::pauseSeconds);
  present();
  // Keys that were already typed stay queued and do not end the pause.
  takeWaitingInput();
  if (seconds == 0) {
    waitForNewKey();
    return;
  }
  const milliseconds end = terminal_.now() + ticksToMilliseconds(pauseTicks(seconds));
  for (milliseconds now = terminal_.now(); now < end; now = terminal_.now()) {
    checkStop();
    if (takeInput(end - now)) return;
    // Input that has ended may be answered at once; sleep rather than spin.
    if (inputEnded_) {
      const milliseconds slice = std::min(end - now, endedInputSlice);
      const milliseconds waited = terminal_.now() - now;
      if (waited < slice) std::this_thread::sleep_for(slice - waited);
    }
  }
}

// A pause first, then a step at a time with a look at the keyboard after each, then the rest of
// the wait.
void ScreenAndKeyboard::waitWorkingAhead(const AheadWork& ahead, milliseconds pause) {
  const milliseconds start = terminal_.now();
  const auto left = [&] {
    if (!wakeLimit_) return waitWithoutLimit;
    return std::max(milliseconds(0), *wakeLimit_ - (terminal_.now() - start));
  };
  if (ahead && pause > milliseconds(0) && takeInput(std::min(left(), pause))) return;
  for (bool more = static_cast<bool>(ahead); more;) {
    more = ahead();
    if (takeInput(milliseconds(0)) || inputEnded_ || terminal_.stopSignal() != 0) return;
    if (left() == milliseconds(0)) return;
  }
  takeInput(left());
}

void ScreenAndKeyboard::waitForNewKey() {
  for (;;) {
    checkStop();
    if (inputEnded_) raiseRunTimeError(error::inputPastEndOfFile, address::pauseSeconds);
    if (takeInput(waitWithoutLimit)) return;
  }
}

void ScreenAndKeyboard::playTone(int frequency, [[maybe_unused]] int ticks) {
  if (frequency < lowestFrequency || frequency > highestFrequency) {
    raiseRunTimeError(error::illegalFunctionCall, address::playTone);
  }
  // The terminal's bell stands in for the speaker; it has no pitch or length of its own.
  terminal_.soundBell();
}

void ScreenAndKeyboard::idle(milliseconds wait) {
  present();
  std::this_thread::sleep_for(wait);
  checkStop();
}

std::optional<std::size_t> ScreenAndKeyboard::drawAhead(const std::function<bool()>& draw) {
  if (drawnFrom_ && !screen_.sameAs(*drawnFrom_)) dropDrawnAhead();
  Screen before = screen();
  bool drawn = false;
  try {
    drawn = draw();
  } catch (const RunTimeError&) {
    drawn = false;  // the program's own drawing meets the error when its time comes
  } catch (...) {
    screen_ = std::move(before);
    throw;
  }
  if (!drawn) {
    screen_ = std::move(before);
    return std::nullopt;
  }
  terminal_.prepare(screen_);
  drawnAhead_.push_back(std::move(screen_));
  screen_ = before;
  if (!drawnFrom_) drawnFrom_ = std::move(before);
  return drawnAhead_.size() - 1;
}

bool ScreenAndKeyboard::showDrawnAhead(std::size_t number) {
  const bool shown = drawnFrom_ && number < drawnAhead_.size() && screen_.sameAs(*drawnFrom_);
  if (shown) screen_ = std::move(drawnAhead_[number]);
  dropDrawnAhead();
  return shown;
}

void ScreenAndKeyboard::dropDrawnAhead() {
  drawnFrom_.reset();
  drawnAhead_.clear();
}

void ScreenAndKeyboard::present() {
  terminal_.present(screen());
  // Several bells rung between two presents would only blur into one.
  if (screen_.takeBells() > 0) terminal_.soundBell();
}

}  // namespace console
