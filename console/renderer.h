// Turns the screen model into the bytes that bring a terminal up to date: only the cells that
// changed, one SGR per attribute change, the shortest cursor moves, and erases for runs of blanks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <deque>
#include <string>

#include "console/screen.h"

namespace console {

struct TerminalSize {
  int rows = screenRows;
  int columns = screenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// How many colours the terminal can show: the PC palette is sent as exactly as that allows.
enum class ColourDepth {
  ansi16,      // SGR 30-37, 90-97 and 40-47: the terminal's own 16-colour palette
  palette256,  // the nearest colours of the 256-colour palette's fixed part (16-255)
  trueColour,  // the exact VGA palette as 24-bit colours
  none,        // no colour at all (NO_COLOR): what stands on light grey in reverse video, a bright
               // foreground bold
};

struct RenderOptions {
  bool utf8 = true;  // glyphs as UTF-8, else ASCII stand-ins
  ColourDepth colours = ColourDepth::ansi16;
  bool eraseInColour = true;  // an erase fills with the colours set (else with the terminal's own)
  // A glyph in a row's last column leaves the cursor there, and the next glyph goes to the start of
  // the row below (VT100's way); else where the cursor goes from there is taken as unknown.
  bool pendingWrap = true;
};


class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  // Where a hidden cursor goes: left where the drawing left it, which saves the move, or to the
  // current position, for a child that starts writing where the cursor stands.
  enum class HiddenCursor { leftWhereDrawn, placed };

  // The bytes for everything written since the last call that the terminal does not show yet,
  // then the cursor: at the current position when shown, as `hidden` says when not. Clears the
  // screen's change marks. Cells outside the terminal's size are not drawn.
  std::string render(Screen& screen, TerminalSize size, HiddenCursor hidden = HiddenCursor::leftWhereDrawn);
  // Renders ahead, while the program waits, a screen that may come next, and keeps its bytes beside
  // those of the screens rendered ahead before it since the last render (the last few of them):
  // when the next render finds one of those screens, the terminal as it was then and the same size,
  // it returns its bytes at once. Nothing else changes.
  void renderAhead(const Screen& next, TerminalSize size);
  // The bytes that leave the terminal to what comes after the program: its own colours, and the
  // cursor at the start of a line below everything the screen shows and below the current
  // position (scrolling the terminal when that line is below its last row).
  std::string leave(const Screen& screen, TerminalSize size);
  // The terminal's contents are unknown (a child printed on it): from now on only cells written
  // afterwards are drawn.
  void forgetShown();
  // The terminal was resized or must be repainted: the next render draws every cell.
  void repaintAll();

 private:
  // Where the terminal's cursor stands (row 0 when unknown) and whether it is visible, as the last
  // render left it.
  struct CursorState {
    int row = 0;
    int column = 0;
    bool shown = false;
    friend bool operator==(const CursorState&, const CursorState&) = default;
  };
  // What a cell looks like on the terminal, in one number: a character with its attribute, or for
  // a blank only its background, so that cells that look alike are equal.
  using Look = std::uint16_t;
  // One row's cells as this terminal shows them (without colours, only what tells attributes
  // apart), and which of them it does not show yet, by column (1 to 80).
  class RowCells {
   public:
    explicit RowCells(const Cell* first) : first_(first) {}
    const Cell& operator[](int column) const { return first_[column - 1]; }

   private:
    const Cell* first_;
  };
  using StaleCells = std::array<bool, screenColumns + 1>;
  // What drawing a row changes: the terminal's cursor and colours, and what the row shows.
  struct RowState {
    CursorState cursor;
    std::optional<std::uint8_t> sgr;
    std::array<Look, screenColumns> shown;
  };

  // Which cells of a row the terminal does not show yet, and the last of them (0 for none).
  struct StaleRow {
    StaleCells cells{};
    int last = 0;
  };
  using StaleRows = std::array<StaleRow, screenRows + 1>;  // by row, 1 to 25
  // Rows in the order they are drawn.
  struct RowOrder {
    std::array<int, screenRows> rows{};
    int count = 0;
    void add(int row) { rows[static_cast<std::size_t>(count++)] = row; }
    friend bool operator==(const RowOrder&, const RowOrder&) = default;
  };
  // What drawing rows changes.
  struct DrawnState {
    std::array<Look, screenRows * screenColumns> shown;
    CursorState cursor;
    std::optional<std::uint8_t> sgr;
  };

  // What the renderer knows of the terminal from one render to the next.
  struct Memory {
    std::array<Look, screenRows * screenColumns> shown;
    bool repaint;
    std::optional<CursorState> cursor;
    std::optional<std::uint8_t> sgr;
  };
  // A render done ahead: the screen it was for and the size, then its bytes and what the renderer
  // knew after them.
  struct Ahead {
    Screen screen;
    TerminalSize size;
    std::string bytes;
    Memory after;
  };

  Memory memory() const { return {shown_, repaint_, cursor_, sgr_}; }
  bool remembers(const Memory& memory) const;
  void recall(const Memory& memory);
  void dropAhead();
  std::string renderNow(Screen& screen, TerminalSize size, HiddenCursor hidden);
  RowCells cellsOf(const Screen& screen, int row) const;
  void drawRowsShorter(std::string& out, const Screen& screen, const StaleRows& staleRows);
  void drawRows(std::string& out, const Screen& screen, const StaleRows& staleRows, const RowOrder& order);
  void setDrawnState(const DrawnState& state);
  Look* shownRow(int row) { return &shown_[static_cast<std::size_t>((row - 1) * screenColumns)]; }
  const Look* shownRow(int row) const { return &shown_[static_cast<std::size_t>((row - 1) * screenColumns)]; }
  std::string drawCells(const Screen& screen, bool everything);
  Cell clearingBlank(const Screen& screen) const;
  void drawRow(std::string& out, int row, const RowCells& cells, const StaleCells& stale, int lastStale);
  std::optional<std::uint8_t> eraseFirstBlank(int row, const RowCells& cells, const StaleCells& stale, int first) const;
  RowState rowState(int row) const;
  void setRowState(int row, const RowState& state);
  void drawStale(std::string& out, int row, const RowCells& cells, const StaleCells& stale, int lastStale);
  static int blankRunEnd(const RowCells& cells, int column, int columns);
  bool cheaperErased(Cell blank, int column, int runEnd, int lastStale) const;
  bool coloursSetFor(std::uint8_t blankAttribute) const;
  std::string sgrTo(std::uint8_t attribute) const;
  void setBlankColours(std::string& out, std::uint8_t attribute);
  void setColoursFor(std::string& out, Cell cell);
  void writeCells(std::string& out, int row, int first, int last, const RowCells& cells);
  // What comes after a move: a glyph, or anything else (an erase, the cursor shown).
  enum class Next { glyph, other };
  void moveTo(std::string& out, int row, int column, const RowCells& cells, Next next = Next::other) {
    if (terminalCursor_.row != row || terminalCursor_.column != column) travelTo(out, row, column, cells, next);
  }
  // The ways the cursor can go from one cell to another.
  enum class Way { absolute, lineStart, right, left, again, nextLineStart, lineFeed, pendingWrap };
  Way shortestWay(CursorState from, int row, int column, const RowCells& cells, Next next) const;
  void travelTo(std::string& out, int row, int column, const RowCells& cells, Next next);
  std::optional<std::size_t> rewriteLength(int row, int from, int to, const RowCells& cells) const;
  std::string placeCursor(const Screen& screen, bool visibilityKnown, HiddenCursor hidden);

  RenderOptions options_;
  // What each cell of the terminal shows, or unknownLook.
  std::array<Look, screenRows * screenColumns> shown_{};
  // A row's cells without their colours, where the terminal shows none: cellsOf hands out this
  // room, so its cells are those of the last row asked for.
  mutable std::array<Cell, screenColumns> colourless_{};
  // The two ways of drawing a row that are weighed against each other, kept for their room.
  std::string asTheyCome_, erasedFirst_;
  bool repaint_ = false;
  std::optional<CursorState> cursor_;  // unknown at the start and after a child or a resize
  // During a render: the terminal's cursor (row 0 when unknown, a column past the terminal's last
  // while a wrap is pending) and its size.
  CursorState terminalCursor_;
  TerminalSize size_;
  // The attribute whose colours the terminal draws with (the DOS default for its own), kept from
  // one render to the next: unknown at the start and once something else may have set them.
  std::optional<std::uint8_t> sgr_;
  // The renders ahead, all made from what the renderer knew then (a deque: they are never moved).
  std::optional<Memory> aheadFrom_;
  std::deque<Ahead> ahead_;
};

}  // namespace console
