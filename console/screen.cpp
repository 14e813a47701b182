/*
 * Keeps the text screen as a grid of cells with a cursor, a text window and the current colours.
 * Output first passes beginOperation, which settles where the program started, then reaches the
 * cells through printGlyphRun or putCell; both mark what they write until markPresented. A full
 * row leaves the cursor one column past the last, and the line ends only when another glyph comes.
 */
#include "console/screen.h"

#include <algorithm>
#include <utility>

#include "console/run_time_error.h"
#include "console/text.h"

namespace console {

namespace {

constexpr std::uint8_t blank = ' ';
constexpr std::uint8_t bell = 7, tab = 9, lineFeed = 10, home = 11, formFeed = 12, carriageReturn = 13;
constexpr std::uint8_t cursorRight = 28, cursorLeft = 29, cursorUp = 30, cursorDown = 31;

}  // namespace

// Foreground 16 to 31 sets the blink bit, and the background keeps three bits: foreground 20 on
// background 9 gives 128 + 16 + 4 = 148.
std::uint8_t attributeOf(int foreground, int background) {
  int blinking = foreground >= 16 ? 128 : 0;
  return static_cast<std::uint8_t>(blinking + (background % 8) * 16 + foreground % 16);
}

// Background 7 becomes 0x70, the others the default. A letter keeps its blink and bright bits
// (0x88), so 0xF1 becomes 0xF0; a blank drops them, so that blanks that look alike are equal.
Cell withoutColours(Cell cell) {
  const bool reversed = ((cell.attribute >> 4) & 0x07) == 7;
  std::uint8_t attribute = reversed ? 0x70 : Cell{}.attribute;
  if (!isBlank(cell)) attribute |= cell.attribute & 0x88;
  cell.attribute = attribute;
  return cell;
}

Screen::Screen() = default;

void Screen::startAt(int row, int column) {
  row_ = std::clamp(row, 1, screenRows);
  column_ = std::clamp(column, 1, screenColumns);
  // On the last row the scroll is only noted, though the row is already taken one up;
  // beginOperation moves the lines later.
  scrollPendingAtStart_ = row_ == screenRows;
  if (scrollPendingAtStart_) row_ = screenRows - 1;
}

void Screen::startWhereAsked(std::function<std::pair<int, int>()> ask) { askStart_ = std::move(ask); }

void Screen::settleStart() {
  if (!askStart_) return;
  // Emptied before it is called, so the question is asked once even if asking throws.
  const auto [row, column] = std::exchange(askStart_, nullptr)();
  startAt(row, column);
  // The colours set meanwhile came after the first operation, and so after its move up.
  if (scrollPendingAtStart_ && coloursSetWhileOpen_) {
    // The scroll blanks a row in attribute_, so the default takes its place meanwhile. The nested
    // beginOperation clears the flag, which keeps the outer one from scrolling again.
    const std::uint8_t set = std::exchange(attribute_, Cell{}.attribute);
    beginOperation();
    attribute_ = set;
  }
}

// A program started on the last row: the rows above move up one line before its first output,
// as if the line end that left the cursor there had been made inside the window.
void Screen::beginOperation() {
  settleStart();
  if (!scrollPendingAtStart_) return;
  scrollPendingAtStart_ = false;
  scrollWindow();
}

void Screen::setColours(int foreground, int background) {
  // Colours change no cell, so where the program started may stay open.
  if (askStart_) {
    coloursSetWhileOpen_ = true;
  } else {
    beginOperation();
  }
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raiseRunTimeError(error::illegalFunctionCall, address::setColours);
  }
  foreground_ = foreground;
  background_ = background;
  attribute_ = attributeOf(foreground, background);
}

void Screen::clearScreen() {
  // A clear blanks every row and goes home: where the program started no longer shows.
  askStart_ = nullptr;
  beginOperation();
  clearWindowAndLastRow();
}

void Screen::placeCursor(std::optional<int> row, std::optional<int> column, CursorShown shown) {
  beginOperation();
  // Row 25 is allowed even outside the window: with a window of rows 5 to 10, rows 7 and 25 pass
  // and 12 raises the error. Both checks come before either assignment, so a refused call sets
  // neither.
  if (row && (*row < 1 || ((*row < windowTop_ || *row > windowBottom_) && *row != screenRows))) {
    raiseRunTimeError(error::illegalFunctionCall, address::placeCursor);
  }
  if (column && (*column < 1 || *column > screenColumns)) {
    raiseRunTimeError(error::illegalFunctionCall, address::placeCursor);
  }
  if (row) row_ = *row;
  if (column) column_ = *column;
  if (shown != CursorShown::unchanged) cursorShown_ = shown == CursorShown::shown;
}

void Screen::printText(std::string_view text, LineEnd ending) {
  beginOperation();
  for (char c : text) printCharacter(static_cast<std::uint8_t>(c));
  if (ending == LineEnd::follows) lineEnd();
}

void Screen::printGlyphs(std::string_view text) {
  beginOperation();
  printGlyphRun(text);
}

void Screen::setTextWindow(int top, int bottom) {
  beginOperation();
  if (top < 1 || bottom < top || bottom > screenRows) {
    raiseRunTimeError(error::illegalFunctionCall, address::setTextWindow);
  }
  windowTop_ = top;
  windowBottom_ = bottom;
  row_ = top;
  column_ = 1;
}

void Screen::resetTextWindow() {
  beginOperation();
  windowTop_ = 1;
  windowBottom_ = screenRows;
  row_ = 1;
  column_ = 1;
}

namespace {

int centredColumn(std::string_view text) {
  // A text of 10 starts at column 35 and ends at 44. One of 80 gives column 0, for which
  // placeCursor raises the error.
  return static_cast<int>(roundHalfEven((screenColumns - static_cast<double>(text.size())) / 2.0));
}

}  // namespace

void Screen::printCentred(int row, std::string_view text) {
  placeCursor(row, centredColumn(text), CursorShown::hidden);
  printText(text, LineEnd::none);
}

void Screen::printCentredGlyphs(int row, std::string_view text) {
  placeCursor(row, centredColumn(text), CursorShown::hidden);
  printGlyphs(text);
}

void Screen::drawFrame(int left, int right, int top, int bottom) {
  auto printAt = [this](int row, int column, std::string_view text, LineEnd ending) {
    placeCursor(row, column);
    printText(text, ending);
  };
  printAt(top, left, character(201), LineEnd::follows);
  printAt(top, right, character(187), LineEnd::follows);
  // A line end on the window's last row or on row 25 scrolls the window, so bottom has to lie
  // above both for the frame to stay in place.
  printAt(bottom, left, character(200), LineEnd::follows);
  printAt(bottom, right, character(188), LineEnd::follows);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    printAt(row, left, character(186), LineEnd::none);
    printAt(row, right, character(186), LineEnd::none);
  }
  Text bar = copies(right - left - 1, 205);
  printAt(top, left + 1, bar, LineEnd::follows);
  printAt(bottom, left + 1, bar, LineEnd::none);
}

int Screen::row() const { return row_; }
int Screen::column() const { return column_; }
bool Screen::cursorShown() const { return cursorShown_; }
int Screen::windowTop() const { return windowTop_; }
int Screen::windowBottom() const { return windowBottom_; }
int Screen::foreground() const { return foreground_; }
int Screen::background() const { return background_; }
std::uint8_t Screen::attribute() const { return attribute_; }

void Screen::moveAfterChild(int row, int column) {
  // Whatever the child printed has moved the lines already.
  scrollPendingAtStart_ = false;
  row_ = std::clamp(row, 1, screenRows);
  column_ = std::clamp(column, 1, screenColumns);
  // With a window ending at row 24, a child that stops on row 25 scrolls the window by one line
  // and leaves the cursor at row 24, column 1.
  if (row_ > windowBottom_) lineEnd();
}

int Screen::takeBells() { return std::exchange(bells_, 0); }

bool Screen::clearedSincePresented() const { return cleared_; }
bool Screen::touched() const { return touched_; }

void Screen::markPresented() {
  written_.fill(false);
  cleared_ = false;
}

bool Screen::sameAs(const Screen& other) const {
  // Stored questions cannot be compared, so a screen whose start is still open equals none, not
  // even itself.
  if (askStart_ || other.askStart_) return false;
  return cells_ == other.cells_ && written_ == other.written_ && row_ == other.row_ && column_ == other.column_ &&
         foreground_ == other.foreground_ && background_ == other.background_ && attribute_ == other.attribute_ &&
         cursorShown_ == other.cursorShown_ && windowTop_ == other.windowTop_ && windowBottom_ == other.windowBottom_ &&
         scrollPendingAtStart_ == other.scrollPendingAtStart_ && coloursSetWhileOpen_ == other.coloursSetWhileOpen_ &&
         cleared_ == other.cleared_ && touched_ == other.touched_ && bells_ == other.bells_;
}

void Screen::putCell(int row, int column, Cell value) {
  auto index = cellIndex(row, column);
  cells_[index] = value;
  written_[index] = true;
  touched_ = true;
}

void Screen::printCharacter(std::uint8_t code) {
  switch (code) {
    case bell:
      ++bells_;
      return;
    case tab:
      // Writes at least one blank, then goes on to the next stop: from column 3 it fills 3 to 8
      // and stands at 9. From 75 it stops at 81 without starting a new row.
      do printGlyph(blank);
      while ((column_ - 1) % 8 != 0);
      return;
    case lineFeed:
    case carriageReturn:
      lineEnd();
      return;
    case home:
      row_ = windowTop_;
      column_ = 1;
      return;
    case formFeed:
      clearWindowAndLastRow();
      return;
    case cursorRight:
      moveRight();
      return;
    case cursorLeft:
      moveLeft();
      return;
    case cursorUp:
      if (insideWindow() && row_ > windowTop_) --row_;
      return;
    case cursorDown:
      if (insideWindow() && row_ < windowBottom_) ++row_;
      return;
    default:
      printGlyph(code);
  }
}

void Screen::printGlyph(std::uint8_t code) {
  const char glyph = static_cast<char>(code);
  printGlyphRun(std::string_view(&glyph, 1));
}

// Codes printed as glyphs, as many at a time as the row has room for.
void Screen::printGlyphRun(std::string_view codes) {
  while (!codes.empty()) {
    // From column 78, five codes fill 78 to 80 and leave column 81; the next pass ends the line
    // and puts two in columns 1 and 2. Waiting for that glyph lets the window's last row fill
    // without a scroll.
    if (column_ > screenColumns) lineEnd();
    const std::size_t room = static_cast<std::size_t>(screenColumns + 1 - column_);
    const std::string_view part = codes.substr(0, room);
    const std::size_t first = cellIndex(row_, column_);
    for (std::size_t i = 0; i < part.size(); ++i) cells_[first + i] = Cell{static_cast<std::uint8_t>(part[i]), attribute_};
    std::fill_n(written_.begin() + static_cast<std::ptrdiff_t>(first), part.size(), true);
    touched_ = true;
    column_ += static_cast<int>(part.size());
    codes.remove_prefix(part.size());
  }
}

// Never scrolls: on the window's last row the cursor stays at column 80, or returns there from 81.
void Screen::moveRight() {
  if (column_ < screenColumns) {
    ++column_;
  } else if (insideWindow() && row_ < windowBottom_) {
    ++row_;
    column_ = 1;
  } else {
    column_ = screenColumns;
  }
}

void Screen::moveLeft() {
  if (column_ > 1) {
    column_ = std::min(column_ - 1, screenColumns);
  } else if (insideWindow() && row_ > windowTop_) {
    --row_;
    column_ = screenColumns;
  }
}

bool Screen::insideWindow() const { return row_ >= windowTop_ && row_ <= windowBottom_; }

void Screen::lineEnd() {
  column_ = 1;
  // Row 25 below the window scrolls it too: with a window of rows 5 to 10, rows 6 to 10 move up
  // and the cursor goes from row 25 to row 10.
  if (row_ == windowBottom_ || row_ == screenRows) {
    scrollWindow();
    row_ = windowBottom_;
  } else {
    ++row_;
  }
}

// Every row of the window moves up one; the last row is blanked in the current attribute.
void Screen::scrollWindow() {
  // Goes from the top down, so that each row is read before it is overwritten. A window of one row
  // is only blanked.
  for (int row = windowTop_; row < windowBottom_; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      putCell(row, column, cells_[cellIndex(row + 1, column)]);
    }
  }
  blankRow(windowBottom_);
}

void Screen::blankRow(int row) {
  for (int column = 1; column <= screenColumns; ++column) putCell(row, column, Cell{blank, attribute_});
}

// Blanks the window's rows and row 25 and goes home. The display blanks the whole terminal for a
// clear and draws every cell again, rows outside the window too.
void Screen::clearWindowAndLastRow() {
  for (int row = windowTop_; row <= windowBottom_; ++row) blankRow(row);
  // A window that reaches row 25 has had it blanked by the loop.
  if (windowBottom_ < screenRows) blankRow(screenRows);
  cleared_ = true;
  row_ = windowTop_;
  column_ = 1;
}

}  // namespace console
