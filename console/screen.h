// The 80x25 colour text screen: cells of character and attribute, the current position with its
// wrap-pending column 81, the scrolling text window and the cursor. Plain code, no terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace console {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A cell that shows nothing but its background: a blank or code 0.
constexpr bool isBlank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }

// 128 when the foreground blinks (16 to 31), plus (background mod 8) * 16, plus (foreground mod 16).
std::uint8_t attributeOf(int foreground, int background);

// The cell as it looks without colours (NO_COLOR): it keeps only what tells it apart, whether it
// stands on light grey (reverse video) and, for a character, whether its foreground is bright and
// whether it blinks. Everything else takes the DOS default attribute, the terminal's own look.
Cell withoutColours(Cell cell);

// Whether placing the cursor also shows or hides it.
enum class CursorShown { unchanged, shown, hidden };
// Whether printed text is followed by a line end.
enum class LineEnd { none, follows };

class Screen {
 public:
  Screen();

  // Where the system's cursor stood when the program started. Row 25 is taken as row 24, and
  // rows 1 to 24 then move up one line at the first screen operation.
  void startAt(int row, int column);
  // The same, asked of `ask` only when something needs it: a program whose first output is a
  // clear, after colours at most, never asks (a terminal's answer takes a round trip).
  void startWhereAsked(std::function<std::pair<int, int>()> ask);
  // Asks where the program started when that is still open: before the screen is read.
  void settleStart();

  // Operations of the text screen. Out-of-range arguments raise run-time error 5.
  void setColours(int foreground, int background);
  void clearScreen();
  void placeCursor(std::optional<int> row, std::optional<int> column, CursorShown shown = CursorShown::unchanged);
  void printText(std::string_view text, LineEnd ending);
  // Prints every code as its glyph, control codes included, with the same wrap and line-end rules.
  void printGlyphs(std::string_view text);
  void setTextWindow(int top, int bottom);
  void resetTextWindow();
  void printCentred(int row, std::string_view text);
  // Centred as printCentred, every code shown as its glyph: for texts that come from the host.
  void printCentredGlyphs(int row, std::string_view text);
  void drawFrame(int left, int right, int top, int bottom);

  const Cell& cell(int row, int column) const { return cells_.at(cellIndex(row, column)); }
  // A row's cells, column 1 first.
  std::span<const Cell, screenColumns> rowCells(int row) const {
    return std::span<const Cell, screenColumns>(&cells_.at(cellIndex(row, 1)), screenColumns);
  }
  int row() const;
  int column() const;  // 1 to 81; 81 means a wrap is pending
  bool cursorShown() const;
  int windowTop() const;
  int windowBottom() const;
  int foreground() const;
  int background() const;
  std::uint8_t attribute() const;

  // The current position where a child process left the system's cursor (row 1-25, column 1-80);
  // below the window's last row a line end follows.
  void moveAfterChild(int row, int column);

  // Bells rung by printing code 7 since the last call.
  int takeBells();

  // Change tracking for the display: which cells were written since the last markPresented(),
  // and whether a clear happened meanwhile (a clear blanks the whole terminal).
  bool written(int row, int column) const { return written_.at(cellIndex(row, column)); }
  std::span<const bool, screenColumns> writtenIn(int row) const {
    return std::span<const bool, screenColumns>(&written_.at(cellIndex(row, 1)), screenColumns);
  }
  bool clearedSincePresented() const;
  bool touched() const;  // any screen operation has written a cell since the program started
  void markPresented();

  // Whether two screens are alike in everything, their change marks included: what one shows and
  // does next, the other does too. A screen whose start is still open is alike to none.
  bool sameAs(const Screen& other) const;

 private:
  void beginOperation();
  void printCharacter(std::uint8_t code);
  void printGlyph(std::uint8_t code);
  void printGlyphRun(std::string_view codes);
  void moveRight();
  void moveLeft();
  bool insideWindow() const;
  void lineEnd();
  void scrollWindow();
  void blankRow(int row);
  void clearWindowAndLastRow();
  void putCell(int row, int column, Cell value);

  static constexpr std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
  }

  // Every member is compared by sameAs.
  std::array<Cell, screenRows * screenColumns> cells_{};
  std::array<bool, screenRows * screenColumns> written_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool cursorShown_ = false;
  int windowTop_ = 1;
  int windowBottom_ = 24;
  bool scrollPendingAtStart_ = false;
  std::function<std::pair<int, int>()> askStart_;  // while where the program started is open
  bool coloursSetWhileOpen_ = false;
  bool cleared_ = false;
  bool touched_ = false;
  int bells_ = 0;
};

}  // namespace console
