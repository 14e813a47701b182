/*
 * Draws the screen by writing the renderer's bytes to standard output, and finds the cursor by
 * asking the terminal there and reading the answer from the keyboard. A child program has the
 * terminal between releaseForChild and reclaimAfterChild. Once a report has been written, finish
 * leaves the screen as it is.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "console/host_terminal.h"

namespace console::host {

TtyTerminal::TtyTerminal(bool keyboardIsTerminal, RenderOptions options)
    : HostTerminal(keyboardIsTerminal, true), renderer_(options) {
  readSize();
}

std::pair<int, int> TtyTerminal::cursorAtStart() { return askCursorPosition().value_or(std::pair{1, 1}); }

void TtyTerminal::present(Screen& screen) {
  lastPresented_ = &screen;
  if (takeResize()) {
    readSize();
    // Follows readSize so that the full repaint already uses the new size.
    renderer_.repaintAll();
  }
  writeAll(STDOUT_FILENO, renderer_.render(screen, size_));
}

void TtyTerminal::soundBell() { writeAll(STDOUT_FILENO, "\a"); }

void TtyTerminal::releaseForChild(Screen& screen) {
  present(screen);
  mode_.leave();
}

void TtyTerminal::reclaimAfterChild(Screen& screen) {
  mode_.enter();
  if (auto position = askCursorPosition()) screen.moveAfterChild(position->first, position->second);
  // The child may have drawn over the screen, so what was shown before is no basis for the next
  // drawing.
  renderer_.forgetShown();
}

bool TtyTerminal::interactive() { return keys_.fromTerminal(); }

void TtyTerminal::writeReport(std::string_view text) {
  // Only the first report brings the screen up to date; a later redraw would disturb the text
  // already written.
  if (!reportWritten_ && lastPresented_ != nullptr) present(*lastPresented_);
  reportWritten_ = true;
  writeAll(STDOUT_FILENO, text);
}

void TtyTerminal::finish(Screen& screen) {
  // After a report the cursor stays behind its text instead of going back to the screen's position.
  if (!reportWritten_) present(screen);
  mode_.leave();
}

std::optional<std::pair<int, int>> TtyTerminal::askCursorPosition() {
  // The answer comes on the keyboard; without a terminal there nobody can answer.
  if (!keys_.fromTerminal()) return std::nullopt;
  writeAll(STDOUT_FILENO, "\x1b[6n");
  auto position = keys_.awaitCursorReport(cursorReportWait);
  if (!position) return std::nullopt;
  // A terminal larger than the grid can answer with a position outside it, which is pulled to the
  // nearest edge.
  return std::pair{std::clamp(position->first, 1, screenRows), std::clamp(position->second, 1, screenColumns)};
}

void TtyTerminal::readSize() {
  winsize size{};
  // A call that succeeds with 0 rows or columns tells no usable size and is treated like a
  // failure.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    size_ = {size.ws_row, size.ws_col};
  } else {
    size_ = {};
  }
}

}  // namespace console::host
