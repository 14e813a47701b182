#include "console/screen_text.h"

#include "console/cp437.h"

namespace console {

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
