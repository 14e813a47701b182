#include "console/screen_text.h"

#include "console/cp437.h"

namespace console {

namespace {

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

std::string screenText(const Screen& screen) {
  auto lastFilled = [&](int row) { return lastFilledColumn(screen, row); };
  const int lastRow = lastRowInUse(screen);
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastFilled(row); ++column) text += glyphUtf8(screen.cell(row, column).character);
    text += '\n';
  }
  return text;
}

}  // namespace console
