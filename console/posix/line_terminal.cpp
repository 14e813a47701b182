#include <unistd.h>

#include "console/posix/host_terminal.h"
#include "console/screen_text.h"

namespace console::host {

namespace {

bool rowChanged(const Screen& screen, int row) {
  if (screen.clearedSincePresented()) return true;
  for (int column = 1; column <= screenColumns; ++column) {
    if (screen.written(row, column)) return true;
  }
  return false;
}

// The rows written since the last present, from the first to the last that holds a character,
// each on a line of its own; blank rows between them as empty lines.
std::string changedRows(const Screen& screen, bool utf8) {
  std::string lines, blanks;
  bool started = false;
  for (int row = 1; row <= screenRows; ++row) {
    if (!rowChanged(screen, row)) continue;
    const std::string text = rowText(screen, row, utf8);
    if (text.empty()) {
      if (started) blanks += '\n';
      continue;
    }
    lines += blanks + text + '\n';
    blanks.clear();
    started = true;
  }
  return lines;
}

}  // namespace

// Output stays cooked: the terminal turns each line feed into a new line.
LineTerminal::LineTerminal(bool keyboardIsTerminal, bool utf8) : HostTerminal(keyboardIsTerminal, false), utf8_(utf8) {}

// A terminal that cannot be asked where its cursor is: the grid starts at the top.
std::pair<int, int> LineTerminal::cursorAtStart() { return {1, 1}; }

void LineTerminal::present(Screen& screen) {
  writeAll(STDOUT_FILENO, changedRows(screen, utf8_));
  screen.markPresented();
}

void LineTerminal::soundBell() { writeAll(STDOUT_FILENO, "\a"); }

void LineTerminal::releaseForChild(Screen& screen) {
  present(screen);
  mode_.leave();
}

// What the child printed stays; only rows written afterwards are printed.
void LineTerminal::reclaimAfterChild(Screen& screen) {
  mode_.enter();
  screen.markPresented();
}

bool LineTerminal::interactive() { return keys_.fromTerminal(); }

void LineTerminal::writeReport(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void LineTerminal::finish(Screen& screen) {
  present(screen);
  mode_.leave();
}

}  // namespace console::host
