#include "console/renderer.h"

#include <algorithm>
#include <cstdint>

#include "console/cp437.h"

namespace console {

namespace {

constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";

// PC colour n is ANSI colour ansiOrder[n % 8] (PC 1 is blue, ANSI 1 is red).
constexpr std::array<int, 8> ansiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red, green, blue;
};

// The VGA text mode palette.
constexpr std::array<Rgb, 16> vgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
}};

std::string rgbParameters(int selector, int colour) {
  const Rgb& rgb = vgaPalette[colour];
  return ";" + std::to_string(selector) + ";2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
         std::to_string(rgb.blue);
}

// One full SGR for an attribute, starting from a reset so no earlier state can leak into it.
std::string sgrOf(std::uint8_t attribute, bool trueColour) {
  const int foreground = attribute & 0x0f;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  if (trueColour) {
    sgr += rgbParameters(38, foreground) + rgbParameters(48, background);
  } else {
    sgr += ";" + std::to_string((foreground < 8 ? 30 : 90) + ansiOrder[foreground % 8]);
    sgr += ";" + std::to_string(40 + ansiOrder[background]);
  }
  if (attribute & 0x80) sgr += ";5";
  return sgr + "m";
}

std::size_t indexOf(int row, int column) { return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1)); }

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options) {}

void Renderer::forgetShown() {
  known_.fill(false);
  cursor_.reset();
}

void Renderer::repaintAll() {
  repaint_ = true;
  cursor_.reset();
}

std::string Renderer::render(Screen& screen, TerminalSize size) {
  const bool everything = repaint_ || screen.clearedSincePresented();
  terminalCursor_ = cursor_.value_or(CursorState{});
  bool visibilityKnown = cursor_.has_value();
  const std::string cells = drawCells(screen, size, everything);
  std::string out;
  // Hidden while cells are drawn, so it does not flicker across the screen.
  if (!cells.empty() && (!visibilityKnown || terminalCursor_.shown)) {
    out += hideCursor;
    terminalCursor_.shown = false;
    visibilityKnown = true;
  }
  out += cells;
  out += placeCursor(screen, size, visibilityKnown);
  repaint_ = false;
  screen.markPresented();
  return out;
}

// The cells that the terminal does not show yet. After a clear the whole terminal is blanked
// first, in its own default colours: the area beside and below the grid then looks like the rest
// of the terminal, and every cell of the grid is drawn since the blank's colours are not known.
std::string Renderer::drawCells(const Screen& screen, TerminalSize size, bool everything) {
  std::string out;
  if (everything) {
    out = "\x1b[0m\x1b[H\x1b[2J";
    known_.fill(false);
    terminalCursor_.row = terminalCursor_.column = 1;
  }
  const int rows = std::min(size.rows, screenRows);
  const int columns = std::min(size.columns, screenColumns);
  std::optional<std::uint8_t> attribute;  // the terminal's SGR state, once this render set it
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const std::size_t index = indexOf(row, column);
      if (!everything && !screen.written(row, column)) continue;
      if (row > rows || column > columns) {
        known_[index] = false;  // changed, but not on this terminal
        continue;
      }
      const Cell& cell = screen.cell(row, column);
      if (known_[index] && shown_[index] == cell) continue;
      if (terminalCursor_.row != row) {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
      } else if (terminalCursor_.column != column) {
        out += "\x1b[" + std::to_string(column) + "G";
      }
      if (attribute != cell.attribute) {
        out += sgrOf(cell.attribute, options_.trueColour);
        attribute = cell.attribute;
      }
      if (options_.utf8) {
        out += glyphUtf8(cell.character);
      } else {
        out += glyphAscii(cell.character);
      }
      shown_[index] = cell;
      known_[index] = true;
      // Past the terminal's last column the terminal waits to wrap: position anew before the next cell.
      terminalCursor_.row = column == size.columns ? 0 : row;
      terminalCursor_.column = column + 1;
    }
  }
  return out;
}

// The cursor at the screen's current position (a pending wrap at column 81 shows in column 80),
// shown or hidden; nothing of what the terminal already has.
std::string Renderer::placeCursor(const Screen& screen, TerminalSize size, bool visibilityKnown) {
  const int row = std::clamp(screen.row(), 1, std::max(1, std::min(size.rows, screenRows)));
  const int column = std::clamp(screen.column(), 1, std::max(1, std::min(size.columns, screenColumns)));
  const bool shown = screen.cursorShown();
  std::string out;
  if (terminalCursor_.row != row || terminalCursor_.column != column) {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  if (!visibilityKnown || terminalCursor_.shown != shown) out += shown ? showCursor : hideCursor;
  cursor_ = CursorState{row, column, shown};
  return out;
}

}  // namespace console
