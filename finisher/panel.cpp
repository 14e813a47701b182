#include "finisher/panel.h"

namespace finisher {

void drawPanel(console::Console& console, const Panel& panel, std::initializer_list<PanelLine> lines) {
  console.setColours(panel.frame.foreground, panel.frame.background);
  console.drawFrame(panel.left, panel.right, panel.top, panel.bottom);
  console.setColours(panel.inside.foreground, panel.inside.background);
  for (int row = panel.top + 1; row < panel.bottom; ++row) {
    console.placeCursor(row, panel.left + 1);
    console.printText(console::blanks(panel.right - panel.left - 1), console::LineEnd::none);
  }
  for (const PanelLine& line : lines) console.printCentred(line.row, line.text);
}

}  // namespace finisher
