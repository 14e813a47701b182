// Turns the screen model into the bytes that bring a terminal up to date: only the cells that
// changed, one SGR per attribute change, cursor moves only where the next cell is not adjacent.
#pragma once

#include <array>
#include <optional>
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
  // Where the terminal's cursor stands and whether it is visible, as the last render left it.
  struct CursorState {
    int row = 0;
    int column = 0;
    bool shown = false;
  };

  std::string drawCells(const Screen& screen, TerminalSize size, bool everything);
  std::string placeCursor(const Screen& screen, TerminalSize size, bool visibilityKnown);

  RenderOptions options_;
  std::array<Cell, screenRows * screenColumns> shown_{};
  std::array<bool, screenRows * screenColumns> known_{};
  bool repaint_ = false;
  std::optional<CursorState> cursor_;  // unknown at the start and after a child or a resize
  CursorState terminalCursor_;         // during a render; row 0 when the position is unknown
};

}  // namespace console
