#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/posix/host_terminal.h"

namespace console::host {

TtyTerminal::TtyTerminal(bool keyboardIsTerminal, RenderOptions options)
    : HostTerminal(keyboardIsTerminal, true), renderer_(options) {
  readSize();
}

std::pair<int, int> TtyTerminal::cursorAtStart() { return askCursorPosition().value_or(std::pair{1, 1}); }

void TtyTerminal::present(Screen& screen) { writeAll(STDOUT_FILENO, update(screen)); }

// A resize that comes meanwhile makes the next update repaint everything instead.
void TtyTerminal::prepare(const Screen& screen) { renderer_.renderAhead(screen, size_); }

std::string TtyTerminal::update(Screen& screen, Renderer::HiddenCursor hidden) {
  lastPresented_ = &screen;
  if (takeResize()) {
    readSize();
    renderer_.repaintAll();
  }
  return renderer_.render(screen, size_, hidden);
}

void TtyTerminal::soundBell() { writeAll(STDOUT_FILENO, "\a"); }

void TtyTerminal::releaseForChild(Screen& screen) {
  // The child starts writing where the cursor stands, hidden or not.
  writeAll(STDOUT_FILENO, update(screen, Renderer::HiddenCursor::placed));
  mode_.leave();
}

void TtyTerminal::reclaimAfterChild(Screen& screen) {
  mode_.enter();
  // The terminal may have been resized while the child had it, and the signal then went to the
  // child's own foreground job: the size is read afresh after every child. When it changed, what
  // the child left is reflowed, so the whole screen is drawn again at the next present.
  const TerminalSize before = size_;
  readSize();
  const bool resized = takeResize() || size_.rows != before.rows || size_.columns != before.columns;
  if (auto position = askCursorPosition()) {
    const auto [row, column] = *position;
    screen.moveAfterChild(row, column);
    // Below the grid (a taller terminal) the line end has nothing of the grid to move.
    if (row > screen.windowBottom() && row <= screenRows) scrollWindowRows(screen.windowTop(), screen.windowBottom());
  }
  // The screen model does not hold what the child printed: the rows its line end moved are not
  // drawn over the terminal's, which moved the same way.
  screen.markPresented();
  renderer_.forgetShown();
  if (resized) renderer_.repaintAll();
}

// One line end at the bottom of the window rows, inside a scrolling region of just those rows.
void TtyTerminal::scrollWindowRows(int top, int bottom) {
  bottom = std::min(bottom, size_.rows);
  if (bottom <= top) return;
  const std::string region = "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  writeAll(STDOUT_FILENO, region + "\x1b[" + std::to_string(bottom) + ";1H\n\x1b[r");
}

bool TtyTerminal::interactive() { return keys_.fromTerminal(); }

// The report starts below what the screen shows, so it never lands inside a frame.
void TtyTerminal::writeReport(std::string_view text) {
  if (!reportWritten_ && lastPresented_ != nullptr) {
    present(*lastPresented_);
    writeAll(STDOUT_FILENO, renderer_.leave(*lastPresented_, size_));
  }
  reportWritten_ = true;
  writeAll(STDOUT_FILENO, text);
}

void TtyTerminal::finish(Screen& screen) {
  // After a report the cursor stays behind its text, on a line of its own. The last screen goes
  // out in the same write as the terminal's restored colours, so the terminal is let go at once.
  std::string lastBytes;
  if (!reportWritten_) {
    lastBytes = update(screen);
    lastBytes += renderer_.leave(screen, size_);
  }
  mode_.leave(lastBytes);
}

std::optional<std::pair<int, int>> TtyTerminal::askCursorPosition() {
  // The answer comes on the keyboard; without a terminal there nobody can answer.
  if (!keys_.fromTerminal()) return std::nullopt;
  writeAll(STDOUT_FILENO, "\x1b[6n");
  return keys_.awaitCursorReport(cursorReportWait);
}

void TtyTerminal::readSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    size_ = {size.ws_row, size.ws_col};
  } else {
    size_ = {};
  }
}

}  // namespace console::host
