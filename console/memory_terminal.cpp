/*
 * Plays a terminal without a device: keys come from queues filled beforehand, and screens, bells
 * and reports are kept in fields. Time is a counter that readKeys advances by the waits asked for,
 * so real time plays no part. screenText turns a screen into UTF-8 lines.
 */
#include "console/memory_terminal.h"

#include <algorithm>

#include "console/cp437.h"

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

// Waiting keys go first, then timed keys already due. Failing both, the clock jumps by the whole
// wait: at clock 0 with a wait of 500, a key timed at 200 is returned with the clock at 500.
KeyInput MemoryTerminal::readKeys(std::chrono::milliseconds wait) {
  // typeAt keeps the list sorted, so the due keys are at its front and the loop can stop at the
  // first later one.
  auto takeDue = [this](std::vector<Text>& keys) {
    auto due = timed_.begin();
    while (due != timed_.end() && due->when <= clock_) keys.push_back((due++)->key);
    timed_.erase(timed_.begin(), due);
  };
  KeyInput input;
  input.keys = std::move(waiting_);
  waiting_.clear();
  takeDue(input.keys);
  if (input.keys.empty()) {
    clock_ += wait;
    takeDue(input.keys);
  }
  // Can be true together with the last keys, so those must be used before the end is acted on.
  input.ended = waiting_.empty() && timed_.empty() && !keepOpen_;
  return input;
}

std::chrono::milliseconds MemoryTerminal::now() { return clock_; }
void MemoryTerminal::soundBell() { ++bells_; }

void MemoryTerminal::releaseForChild(Screen& screen) {
  ++childReleases_;
  present(screen);
}

void MemoryTerminal::reclaimAfterChild(Screen& screen) {
  if (afterChild_) screen.moveAfterChild(afterChild_->first, afterChild_->second);
}

bool MemoryTerminal::interactive() { return interactive_; }
void MemoryTerminal::writeReport(std::string_view text) { report_ += text; }
int MemoryTerminal::stopSignal() { return stopSignal_; }

// Unlike present, neither counts a presentation nor marks the screen as presented.
void MemoryTerminal::finish(Screen& screen) {
  shown_ = screen;
  finished_ = true;
}

// Blanks ending a row and blank rows at the bottom are dropped; blank rows above text stay as
// empty lines. A blank screen gives empty text.
std::string screenText(const Screen& screen) {
  auto isBlank = [](const Cell& cell) { return cell.character == ' ' || cell.character == 0; };
  auto lastFilled = [&](int row) {
    int column = screenColumns;
    while (column > 0 && isBlank(screen.cell(row, column))) --column;
    return column;
  };
  int lastRow = screenRows;
  while (lastRow > 0 && lastFilled(lastRow) == 0) --lastRow;
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastFilled(row); ++column) text += glyphUtf8(screen.cell(row, column).character);
    text += '\n';
  }
  return text;
}

}  // namespace console
