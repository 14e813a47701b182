/*
 * Plays the keyboard, clock and display of a terminal without a real one. Tests queue keys, either
 * waiting or set for a moment; readKeys hands them over and is the only place where the clock
 * moves, so waits take no real time. What the program shows is copied and counted for the test to
 * look at afterwards.
 */
#include "console/testing/memory_terminal.h"

#include <algorithm>


namespace console {

void MemoryTerminal::type(const Text& key) { waiting_.push_back(key); }

void MemoryTerminal::type(const std::vector<Text>& keys) { waiting_.insert(waiting_.end(), keys.begin(), keys.end()); }

void MemoryTerminal::typeAt(std::chrono::milliseconds when, const Text& key) {
  // Kept in order of arrival; keys for the same moment keep the order they were typed in.
  auto later = std::upper_bound(timed_.begin(), timed_.end(), when,
                                [](std::chrono::milliseconds moment, const TimedKey& timed) { return moment < timed.when; });
  timed_.insert(later, TimedKey{when, key});
}

void MemoryTerminal::keepInputOpen(bool open) { keepOpen_ = open; }
void MemoryTerminal::setCursorAtStart(int row, int column) { start_ = {row, column}; }
void MemoryTerminal::setCursorAfterChild(int row, int column) { afterChild_ = std::pair{row, column}; }
void MemoryTerminal::setInteractive(bool interactive) { interactive_ = interactive; }
void MemoryTerminal::requestStop(int signal) { stopSignal_ = signal; }

std::pair<int, int> MemoryTerminal::cursorAtStart() { return start_; }

void MemoryTerminal::present(Screen& screen) {
  shown_ = screen;
  ++presents_;
  screen.markPresented();
}

KeyInput MemoryTerminal::readKeys(std::chrono::milliseconds wait) {
  auto takeDue = [this](std::vector<Text>& keys) {
    // typeAt keeps the list sorted by time, so the due keys are a prefix and the loop can stop at
    // the first later one.
    auto due = timed_.begin();
    while (due != timed_.end() && due->when <= clock_) keys.push_back((due++)->key);
    timed_.erase(timed_.begin(), due);
  };
  KeyInput input;
  input.keys = std::move(waiting_);
  // A moved-from vector has no promised content; the test for the end below needs it empty.
  waiting_.clear();
  takeDue(input.keys);
  if (input.keys.empty()) {
    // The wait ends when the next timed key arrives, or after all of it.
    clock_ = timed_.empty() ? clock_ + wait : std::min(clock_ + wait, std::max(clock_, timed_.front().when));
    takeDue(input.keys);
  }
  // The last scripted keys come with ended already true, so a caller must use the keys before
  // acting on it.
  input.ended = waiting_.empty() && timed_.empty() && !keepOpen_;
  return input;
}

std::chrono::milliseconds MemoryTerminal::now() { return clock_; }
void MemoryTerminal::soundBell() { ++bells_; }

void MemoryTerminal::releaseForChild(Screen& screen) {
  // This counts as a present too: one child raises both counters.
  ++childReleases_;
  present(screen);
}

void MemoryTerminal::reclaimAfterChild(Screen& screen) {
  if (afterChild_) screen.moveAfterChild(afterChild_->first, afterChild_->second);
}

bool MemoryTerminal::interactive() { return interactive_; }
void MemoryTerminal::writeReport(std::string_view text) { report_ += text; }
int MemoryTerminal::stopSignal() { return stopSignal_; }

void MemoryTerminal::finish(Screen& screen) {
  shown_ = screen;
  finished_ = true;
}

}  // namespace console
