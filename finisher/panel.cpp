/*
 * Paints a panel in layers, the frame, then a blank inside, then the text, so a line in the top
 * row overwrites part of the frame.
 */
#include "finisher/panel.h"

namespace finisher {

void drawPanel(console::ScreenAndKeyboard& screenAndKeyboard, const Panel& panel,
               std::initializer_list<PanelLine> lines) {
  screenAndKeyboard.setColours(panel.frame.foreground, panel.frame.background);
  screenAndKeyboard.drawFrame(panel.left, panel.right, panel.top, panel.bottom);
  screenAndKeyboard.setColours(panel.inside.foreground, panel.inside.background);
  for (int row = panel.top + 1; row < panel.bottom; ++row) {
    screenAndKeyboard.placeCursor(row, panel.left + 1);
    // Left 10 and right 70 give 59 blanks, columns 11 to 69, between the frame's sides.
    screenAndKeyboard.printText(console::blanks(panel.right - panel.left - 1), console::LineEnd::none);
  }
  for (const PanelLine& line : lines) screenAndKeyboard.printCentred(line.row, line.text);
}

}  // namespace finisher
