// Turns the screen model into the bytes that bring a terminal up to date: only the cells that
// changed, one SGR per attribute change, cursor moves only where the next cell is not adjacent.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace console {

struct TerminalSize {
  int rows = screenRows;
  int columns = screenColumns;
};

struct RenderOptions {
  bool utf8 = true;        // glyphs as UTF-8, else ASCII stand-ins
  bool trueColour = false; // the exact VGA palette instead of the 16 SGR colours
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // The bytes for everything written since the last call that the terminal does not show yet,
  // then the cursor at the current position, shown or hidden. Clears the screen's change marks.
  // Cells outside the terminal's size are not drawn.
  std::string render(Screen& screen, TerminalSize size);
  // The terminal's contents are unknown (a child printed on it): from now on only cells written
  // afterwards are drawn.
  void forgetShown();
  // The terminal was resized or must be repainted: the next render draws every cell.
  void repaintAll();

 private:
  RenderOptions options_;
  std::array<Cell, screenRows * screenColumns> shown_{};
  std::array<bool, screenRows * screenColumns> known_{};
  bool repaint_ = false;
  bool started_ = false;
};

}  // namespace console
