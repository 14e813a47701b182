// The screen drawn in the console's own screen buffer.
#include "console/windows/terminal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/windows/console_events.h"
#include "console/windows/host_io.h"
#include "console/windows/wide_text.h"

namespace console::windows {

ConsoleTerminal::ConsoleTerminal(HANDLE output, std::unique_ptr<KeySource> keys, bool colourless)
    : HostTerminal(std::move(keys)), output_(output), colourless_(colourless) {
  GetConsoleCursorInfo(output_, &cursorAtStart_);
  findOrigin();
}

void ConsoleTerminal::findOrigin() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) origin_ = {info.srWindow.Left, info.srWindow.Top};
}

namespace {
// The cursor of the screen buffer as a grid position (row, column), clipped to the grid.
std::pair<int, int> cursorOnGrid(HANDLE output, COORD origin) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return {1, 1};
  return {std::clamp(info.dwCursorPosition.Y - origin.Y + 1, 1, screenRows),
          std::clamp(info.dwCursorPosition.X - origin.X + 1, 1, screenColumns)};
}
}  // namespace

std::pair<int, int> ConsoleTerminal::cursorAtStart() { return cursorOnGrid(output_, origin_); }

// Attributes go to the console as they are: bits 0-3 the foreground, 4-6 the background, and the
// blinking bit, which the console cannot show, as its bright-background bit.
void ConsoleTerminal::writeCells(const Screen& screen, int row, int firstColumn, int lastColumn) {
  std::vector<CHAR_INFO> cells;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const Cell& cell = screen.cell(row, column);
    CHAR_INFO info{};
    info.Char.UnicodeChar = glyphOf(cell.character);
    // The console cannot blink: its blink bit would brighten the background instead.
    info.Attributes = colourless_ ? withoutColours(cell).attribute & 0x7f : cell.attribute;
    cells.push_back(info);
  }
  const SHORT top = static_cast<SHORT>(origin_.Y + row - 1);
  SMALL_RECT area{static_cast<SHORT>(origin_.X + firstColumn - 1), top, static_cast<SHORT>(origin_.X + lastColumn - 1), top};
  WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(cells.size()), 1}, {0, 0}, &area);
}

// A clear blanks the whole visible window, so that nothing of an earlier program stays beside or
// below the grid.
void ConsoleTerminal::blankWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', width, {info.srWindow.Left, y}, &done);
    FillConsoleOutputAttribute(output_, 0x07, width, {info.srWindow.Left, y}, &done);
  }
}

void ConsoleTerminal::showCursor(const Screen& screen) {
  if (!screen.touched()) return;  // until the program writes, the cursor stays as the system left it
  const COORD at{static_cast<SHORT>(origin_.X + std::min(screen.column(), screenColumns) - 1),
                 static_cast<SHORT>(origin_.Y + screen.row() - 1)};
  const bool visible = screen.cursorShown();
  if (cursorShown_ && cursorShown_->first.X == at.X && cursorShown_->first.Y == at.Y && cursorShown_->second == visible) return;
  SetConsoleCursorPosition(output_, at);
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = visible;
  SetConsoleCursorInfo(output_, &shape);
  cursorShown_ = {at, visible};
}

void ConsoleTerminal::present(Screen& screen) {
  lastPresented_ = &screen;
  const bool everything = screen.clearedSincePresented();
  if (everything) blankWindow();
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns;) {
      if (!everything && !screen.written(row, column)) {
        ++column;
        continue;
      }
      int last = column;
      while (last < screenColumns && (everything || screen.written(row, last + 1))) ++last;
      writeCells(screen, row, column, last);
      column = last + 1;
    }
  }
  screen.markPresented();
  showCursor(screen);
}

void ConsoleTerminal::soundBell() { MessageBeep(MB_OK); }

void ConsoleTerminal::releaseForChild(Screen& screen) {
  present(screen);
  keys_->leaveProgramMode();
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = TRUE;
  SetConsoleCursorInfo(output_, &shape);
  cursorShown_.reset();
}

void ConsoleTerminal::reclaimAfterChild(Screen& screen) {
  keys_->enterProgramMode();
  // The child may have scrolled the buffer: the grid goes to the window as it is now.
  findOrigin();
  auto [row, column] = cursorOnGrid(output_, origin_);
  screen.moveAfterChild(row, column);
  cursorShown_.reset();
}

bool ConsoleTerminal::interactive() { return keys_->isConsole(); }

void ConsoleTerminal::writeReport(std::string_view text) {
  if (!reportWritten_ && lastPresented_ != nullptr) present(*lastPresented_);
  reportWritten_ = true;
  const std::wstring wide = wideOf(text);
  DWORD written = 0;
  WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

void ConsoleTerminal::finish(Screen& screen) {
  // After a report the cursor stays behind its text instead of going back to the screen's position.
  if (!reportWritten_) present(screen);
  keys_->leaveProgramMode();
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = TRUE;
  SetConsoleCursorInfo(output_, &shape);
  markFinished();
}

}  // namespace console::windows
