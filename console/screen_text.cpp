/*
 * Turns the screen's cells into plain text: trailing blanks are cut from each row and blank rows
 * from the end, while blank rows in between stay as empty lines.
 */
#include "console/screen_text.h"

#include "console/cp437.h"

namespace console {

namespace {

// Counts back from column 80 and returns 0 for a blank row. Only the character decides, so
// trailing blanks on a coloured background are dropped too.
int lastFilledColumn(const Screen& screen, int row) {
  int column = screenColumns;
  while (column > 0 && isBlank(screen.cell(row, column))) --column;
  return column;
}

}  // namespace

int lastRowInUse(const Screen& screen) {
  int row = screenRows;
  while (row > 0 && lastFilledColumn(screen, row) == 0) --row;
  return row;
}

std::string rowText(const Screen& screen, int row, bool utf8) {
  std::string text;
  for (int column = 1; column <= lastFilledColumn(screen, row); ++column) {
    const std::uint8_t character = screen.cell(row, column).character;
    if (utf8) {
      text += glyphUtf8(character);
    } else {
      text += glyphAscii(character);
    }
  }
  return text;
}

std::string screenText(const Screen& screen) {
  const int lastRow = lastRowInUse(screen);
  std::string text;
  for (int row = 1; row <= lastRow; ++row) text += rowText(screen, row) + '\n';
  return text;
}

}  // namespace console
