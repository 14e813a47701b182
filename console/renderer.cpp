#include "console/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <utility>

#include "console/cp437.h"
#include "console/screen_text.h"

namespace console {

namespace {

constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";

// PC colour n is ANSI colour ansiOrder[n % 8] (PC 1 is blue, ANSI 1 is red).
constexpr std::array<int, 8> ansiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// Light grey on black: what DOS clears with and leaves behind, drawn in the terminal's own colours.
constexpr std::uint8_t dosDefaultAttribute = 0x07;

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

// The fixed part of the 256-colour palette: a 6x6x6 colour cube (16-231) and 24 greys (232-255).
constexpr Rgb palette256(int index) {
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  if (index < 232) {
    const int cube = index - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
  }
  const int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

constexpr int distance(Rgb a, Rgb b) {
  return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
         (a.blue - b.blue) * (a.blue - b.blue);
}

// For each PC colour the nearest entry of the palette's fixed part. Entries 0-15 are left out:
// they are the terminal's own 16 colours, as changeable as the 16-colour palette itself.
constexpr std::array<int, 16> nearest256 = [] {
  std::array<int, 16> nearest{};
  for (int pc = 0; pc < 16; ++pc) {
    nearest[pc] = 16;
    for (int index = 17; index < 256; ++index) {
      if (distance(palette256(index), vgaPalette[pc]) < distance(palette256(nearest[pc]), vgaPalette[pc])) {
        nearest[pc] = index;
      }
    }
  }
  return nearest;
}();

// The 16-colour SGR number of a PC foreground. In the stock 16-colour palettes bright white and
// white are nearly the same (xterm #ffffff and #e5e5e5, urxvt #ffffff and #faebd7): white on light
// grey, the colours of the menu's frame, is drawn in dark grey so that it stands out from its grey.
int ansiForeground(int foreground, int background) {
  if (foreground == 15 && background == 7) return 90;
  return (foreground < 8 ? 30 : 90) + ansiOrder[foreground % 8];
}

// The SGR parameters that set an attribute, one for each of its aspects, each with its leading
// ';' and empty where the aspect is the terminal's default: a change of attribute then sends only
// the aspects that differ. The DOS default attribute is the terminal's own default colours.
struct SgrAspects {
  std::string foreground, background, blink;
};

SgrAspects colourAspects(int foreground, int background, ColourDepth colours) {
  switch (colours) {
    case ColourDepth::trueColour: {
      auto rgb = [](int selector, const Rgb& colour) {
        return ";" + std::to_string(selector) + ";2;" + std::to_string(colour.red) + ";" +
               std::to_string(colour.green) + ";" + std::to_string(colour.blue);
      };
      return {rgb(38, vgaPalette[foreground]), rgb(48, vgaPalette[background]), ""};
    }
    case ColourDepth::palette256:
      return {";38;5;" + std::to_string(nearest256[foreground]), ";48;5;" + std::to_string(nearest256[background]), ""};
    case ColourDepth::none:
      return {foreground >= 8 ? ";1" : "", background == 7 ? ";7" : "", ""};
    case ColourDepth::ansi16:
      break;
  }
  return {";" + std::to_string(ansiForeground(foreground, background)), ";" + std::to_string(40 + ansiOrder[background]),
          ""};
}

SgrAspects aspectsOf(std::uint8_t attribute, ColourDepth colours) {
  SgrAspects aspects;
  if ((attribute & 0x7f) != dosDefaultAttribute) aspects = colourAspects(attribute & 0x0f, (attribute >> 4) & 0x07, colours);
  if (attribute & 0x80) aspects.blink = ";5";
  return aspects;
}

// The background a cell is drawn with: the terminal's own (-1) for the DOS default attribute.
constexpr int shownBackground(std::uint8_t attribute) {
  if ((attribute & 0x7f) == dosDefaultAttribute) return -1;
  return (attribute >> 4) & 0x07;
}

// A blank shows only its background, so blanks of different foregrounds or blinking look alike:
// a blank's look is its background (0 to 8), a character's its code and attribute (from 256 up).
constexpr std::array<std::uint8_t, 256> blankLooks = [] {
  std::array<std::uint8_t, 256> looks{};
  for (int attribute = 0; attribute < 256; ++attribute) {
    looks[static_cast<std::size_t>(attribute)] = static_cast<std::uint8_t>(shownBackground(static_cast<std::uint8_t>(attribute)) + 1);
  }
  return looks;
}();
constexpr std::uint16_t lookOf(Cell cell) {
  if (isBlank(cell)) return blankLooks[cell.attribute];
  return static_cast<std::uint16_t>(cell.character << 8 | cell.attribute);
}
// The look of a cell whose contents the terminal may show in any way.
constexpr std::uint16_t unknownLook = 0xff;

// Writes a code's glyph, in UTF-8 or as its ASCII stand-in, and returns its length in bytes.
inline std::size_t putGlyph(char* to, std::uint8_t code, bool utf8) {
  if (code >= ' ' && code < 0x7f) {
    *to = static_cast<char>(code);  // ASCII shows as itself either way
    return 1;
  }
  if (!utf8) {
    *to = glyphAscii(code);
    return 1;
  }
  const std::string_view glyph = glyphUtf8(code);
  std::copy(glyph.begin(), glyph.end(), to);
  return glyph.size();
}

// What the terminal shows after an erase in its own colours: a blank in the DOS default attribute,
// so a grid cleared in those colours needs no drawing.
constexpr Cell erasedCell{' ', dosDefaultAttribute};

std::size_t digitCount(int number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// A control sequence is put together in a few bytes of its own and appended at once.
struct Sequence {
  std::array<char, 16> bytes{'\x1b', '['};
  std::size_t length = 2;
  void put(char byte) { bytes[length++] = byte; }
  void put(int number) {
    length = static_cast<std::size_t>(std::to_chars(&bytes[length], bytes.data() + bytes.size(), number).ptr - bytes.data());
  }
  void appendTo(std::string& out) const { out.append(bytes.data(), length); }
};

// A control sequence with one count, the count left out where it is 1; and its length.
void appendSequence(std::string& out, int count, char final) {
  Sequence sequence;
  if (count != 1) sequence.put(count);
  sequence.put(final);
  sequence.appendTo(out);
}
std::size_t sequenceLength(int count) { return 3 + (count == 1 ? 0 : digitCount(count)); }


// A move to a row and column, "\x1b[H" for the top left; and its length.
void appendAbsoluteMove(std::string& out, int row, int column) {
  Sequence sequence;
  if (row != 1 || column != 1) sequence.put(row);
  if (column != 1) {
    sequence.put(';');
    sequence.put(column);
  }
  sequence.put('H');
  sequence.appendTo(out);
}
std::size_t absoluteMoveLength(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + digitCount(row);
  return 4 + digitCount(row) + digitCount(column);
}

}  // namespace



Renderer::Renderer(RenderOptions options) : options_(options) { shown_.fill(unknownLook); }

// The SGR sequence that takes the terminal from the colours it draws with to an attribute's: only
// the aspects that differ; where one must be taken away, or nothing is known, everything from a
// reset so that no earlier state can leak into it.
std::string Renderer::sgrTo(std::uint8_t attribute) const {
  const SgrAspects target = aspectsOf(attribute, options_.colours);
  if (sgr_) {
    const SgrAspects shown = aspectsOf(*sgr_, options_.colours);
    std::string change;
    bool takenAway = false;
    const auto compare = [&](const std::string& before, const std::string& after) {
      if (before != after) change += after;
      takenAway = takenAway || (!before.empty() && after.empty());
    };
    compare(shown.foreground, target.foreground);
    compare(shown.background, target.background);
    compare(shown.blink, target.blink);
    if (!takenAway) return change.empty() ? "" : "\x1b[" + change.substr(1) + "m";
  }
  return "\x1b[0" + target.foreground + target.background + target.blink + "m";
}

Renderer::RowCells Renderer::cellsOf(const Screen& screen, int row) const {
  const std::span<const Cell, screenColumns> cells = screen.rowCells(row);
  if (options_.colours != ColourDepth::none) return RowCells(cells.data());
  std::transform(cells.begin(), cells.end(), colourless_.begin(), withoutColours);
  return RowCells(colourless_.data());
}

void Renderer::forgetShown() {
  shown_.fill(unknownLook);
  cursor_.reset();
  sgr_.reset();
}

void Renderer::repaintAll() {
  repaint_ = true;
  cursor_.reset();
  sgr_.reset();
}

std::string Renderer::render(Screen& screen, TerminalSize size, HiddenCursor hidden) {
  const bool aheadApplies = hidden == HiddenCursor::leftWhereDrawn && aheadFrom_ && remembers(*aheadFrom_);
  const auto kept = !aheadApplies ? ahead_.end() : std::find_if(ahead_.begin(), ahead_.end(), [&](const Ahead& ahead) {
    return ahead.size == size && ahead.screen.sameAs(screen);
  });
  if (kept == ahead_.end()) {
    dropAhead();
    return renderNow(screen, size, hidden);
  }
  recall(kept->after);
  screen.markPresented();
  std::string bytes = std::move(kept->bytes);
  dropAhead();
  return bytes;
}

void Renderer::renderAhead(const Screen& next, TerminalSize size) {
  constexpr std::size_t mostKept = 8;
  if (!aheadFrom_ || !remembers(*aheadFrom_)) {
    dropAhead();
    aheadFrom_ = memory();
  }
  if (ahead_.size() == mostKept) ahead_.pop_front();
  Screen drawn = next;
  std::string bytes = renderNow(drawn, size, HiddenCursor::leftWhereDrawn);
  bytes.shrink_to_fit();
  ahead_.push_back(Ahead{next, size, std::move(bytes), memory()});
  recall(*aheadFrom_);
}

void Renderer::dropAhead() {
  aheadFrom_.reset();
  ahead_.clear();
}

bool Renderer::remembers(const Memory& memory) const {
  return memory.shown == shown_ && memory.repaint == repaint_ && memory.cursor == cursor_ && memory.sgr == sgr_;
}

void Renderer::recall(const Memory& memory) {
  shown_ = memory.shown;
  repaint_ = memory.repaint;
  cursor_ = memory.cursor;
  sgr_ = memory.sgr;
}

std::string Renderer::renderNow(Screen& screen, TerminalSize size, HiddenCursor hidden) {
  const bool everything = repaint_ || screen.clearedSincePresented();
  terminalCursor_ = cursor_.value_or(CursorState{});
  size_ = size;
  bool visibilityKnown = cursor_.has_value();
  const std::string cells = drawCells(screen, everything);
  std::string out;
  // Hidden while cells are drawn, so it does not flicker across the screen.
  if (!cells.empty() && (!visibilityKnown || terminalCursor_.shown)) {
    out += hideCursor;
    terminalCursor_.shown = false;
    visibilityKnown = true;
  }
  out += cells;
  out += placeCursor(screen, visibilityKnown, hidden);
  repaint_ = false;
  screen.markPresented();
  return out;
}

// The cells that the terminal does not show yet. After a clear the whole terminal is blanked
// first, in its own default colours: the area beside and below the grid then looks like the rest
// of the terminal, and only the cells that do not look like that blank are drawn.
std::string Renderer::drawCells(const Screen& screen, bool everything) {
  std::string out;
  out.reserve(4096);  // a page of text, without growing on the way
  const int rows = std::min(size_.rows, screenRows);
  const int columns = std::min(size_.columns, screenColumns);
  if (everything) {
    const Cell blank = clearingBlank(screen);
    out = sgrTo(blank.attribute) + "\x1b[H\x1b[2J";
    sgr_ = blank.attribute;
    shown_.fill(unknownLook);
    for (int row = 1; row <= rows; ++row) std::fill_n(shownRow(row), columns, lookOf(blank));
    terminalCursor_.row = terminalCursor_.column = 1;
  }
  StaleRows staleRows{};
  for (int row = 1; row <= screenRows; ++row) {
    const std::span<const bool, screenColumns> written = screen.writtenIn(row);
    if (!everything && std::find(written.begin(), written.end(), true) == written.end()) continue;
    const RowCells cells = cellsOf(screen, row);
    Look* shown = shownRow(row);
    const int shownColumns = row > rows ? 0 : columns;
    StaleRow& stale = staleRows[static_cast<std::size_t>(row)];
    for (int column = 1; column <= shownColumns; ++column) {
      if ((everything || written[static_cast<std::size_t>(column - 1)]) && shown[column - 1] != lookOf(cells[column])) {
        stale.cells[column] = true;
        stale.last = column;
      }
    }
    for (int column = shownColumns + 1; column <= screenColumns; ++column) {
      if (everything || written[static_cast<std::size_t>(column - 1)]) shown[column - 1] = unknownLook;  // not on this terminal
    }
  }
  drawRowsShorter(out, screen, staleRows);
  return out;
}

// The rows in the shortest of three orders: top to bottom; first those whose first stale cell the
// colours set draw, then the others; or the others from the one below the last of the first on, so
// that the first of them is a line end away. A page of text between two bars in other colours
// then changes colours twice instead of four times, and goes on to the bottom bar at a line end.
void Renderer::drawRowsShorter(std::string& out, const Screen& screen, const StaleRows& staleRows) {
  RowOrder inOrder, inColours, inOtherColours;
  for (int row = 1; row <= screenRows; ++row) {
    const StaleRow& stale = staleRows[static_cast<std::size_t>(row)];
    if (stale.last == 0) continue;
    inOrder.add(row);
    const int first = static_cast<int>(std::find(stale.cells.begin(), stale.cells.end(), true) - stale.cells.begin());
    const Cell cell = cellsOf(screen, row)[first];
    const bool inTheColoursSet = isBlank(cell) ? coloursSetFor(cell.attribute) : sgr_ == cell.attribute;
    (inTheColoursSet ? inColours : inOtherColours).add(row);
  }
  if (inColours.count == 0 || inOtherColours.count == 0) return drawRows(out, screen, staleRows, inOrder);
  RowOrder othersLast = inColours, othersFromBelow = inColours;
  const int lastInColours = inColours.rows[static_cast<std::size_t>(inColours.count - 1)];
  for (const bool below : {true, false}) {
    for (int next = 0; next < inOtherColours.count; ++next) {
      const int row = inOtherColours.rows[static_cast<std::size_t>(next)];
      if ((row > lastInColours) == below) othersFromBelow.add(row);
    }
  }
  for (int next = 0; next < inOtherColours.count; ++next) othersLast.add(inOtherColours.rows[static_cast<std::size_t>(next)]);
  const DrawnState before{shown_, terminalCursor_, sgr_};
  std::string shortest;
  std::optional<DrawnState> afterShortest;
  for (const RowOrder* order : {&inOrder, &othersLast, &othersFromBelow}) {
    if (order != &inOrder && *order == inOrder) continue;
    if (order == &othersFromBelow && othersFromBelow == othersLast) continue;
    setDrawnState(before);
    std::string bytes;
    drawRows(bytes, screen, staleRows, *order);
    if (!afterShortest || bytes.size() < shortest.size()) {
      shortest = std::move(bytes);
      afterShortest = DrawnState{shown_, terminalCursor_, sgr_};
    }
  }
  setDrawnState(*afterShortest);
  out += shortest;
}

void Renderer::drawRows(std::string& out, const Screen& screen, const StaleRows& staleRows, const RowOrder& order) {
  for (int next = 0; next < order.count; ++next) {
    const int row = order.rows[static_cast<std::size_t>(next)];
    const StaleRow& stale = staleRows[static_cast<std::size_t>(row)];
    drawRow(out, row, cellsOf(screen, row), stale.cells, stale.last);
  }
}

void Renderer::setDrawnState(const DrawnState& state) {
  shown_ = state.shown;
  terminalCursor_ = state.cursor;
  sgr_ = state.sgr;
}

// The blank a repaint clears with: where the grid is the whole terminal, the blank that most
// cells of the screen are, so they need no drawing; otherwise the terminal's own colours, so
// that beside and below the grid the terminal looks as it does elsewhere.
Cell Renderer::clearingBlank(const Screen& screen) const {
  if (!options_.eraseInColour || size_.rows != screenRows || size_.columns != screenColumns) return erasedCell;
  std::array<int, 9> blanks{};  // by shown background, the terminal's own at 8
  std::array<std::uint8_t, 9> attributes{};
  for (int row = 1; row <= screenRows; ++row) {
    const RowCells cells = cellsOf(screen, row);
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell cell = cells[column];
      if (!isBlank(cell)) continue;
      const int background = shownBackground(cell.attribute);
      const std::size_t slot = background < 0 ? 8 : static_cast<std::size_t>(background);
      if (blanks[slot]++ == 0) attributes[slot] = cell.attribute;
    }
  }
  const auto most = static_cast<std::size_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  if (most == 8 || blanks[most] <= blanks[8]) return erasedCell;
  return Cell{' ', attributes[most]};
}

// The stale cells of one row, the shorter of two ways: as they come, or, where the row's stale
// part runs to its end and its blanks are of one background, after an erase of that part to the
// end of the line, so that only its characters are written (a bar of text on a coloured row).
void Renderer::drawRow(std::string& out, int row, const RowCells& cells, const StaleCells& stale, int lastStale) {
  const int first = static_cast<int>(std::find(stale.begin(), stale.end(), true) - stale.begin());
  const std::optional<std::uint8_t> blank = eraseFirstBlank(row, cells, stale, first);
  if (!blank) return drawStale(out, row, cells, stale, lastStale);
  const RowState before = rowState(row);
  asTheyCome_.clear();
  drawStale(asTheyCome_, row, cells, stale, lastStale);
  const RowState afterwards = rowState(row);
  setRowState(row, before);
  erasedFirst_.clear();
  moveTo(erasedFirst_, row, first, cells);
  setBlankColours(erasedFirst_, *blank);
  erasedFirst_ += "\x1b[K";
  // Every blank from there on has the erase's background.
  std::fill(shownRow(row) + first - 1, shownRow(row) + screenColumns, lookOf(Cell{' ', *blank}));
  StaleCells characters{};
  int lastCharacter = 0;
  for (int column = first; column <= screenColumns; ++column) {
    if (!isBlank(cells[column])) characters[column] = true, lastCharacter = column;
  }
  drawStale(erasedFirst_, row, cells, characters, lastCharacter);
  if (erasedFirst_.size() < asTheyCome_.size()) {
    out += erasedFirst_;
  } else {
    setRowState(row, afterwards);
    out += asTheyCome_;
  }
}

// The blank an erase to the end of the line clears the row's stale part with, from its first stale
// column: when the part runs to the end of a row as wide as the terminal, every character in it is
// stale, its blanks look alike and those that are not stale show already as the erase leaves
// them, and it holds a gap between characters that is cheaper moved over than written (up to four
// blanks cost no more written than a move does).
std::optional<std::uint8_t> Renderer::eraseFirstBlank(int row, const RowCells& cells, const StaleCells& stale,
                                                      int first) const {
  if (size_.columns != screenColumns) return std::nullopt;
  const Look* shown = shownRow(row);
  std::optional<std::uint8_t> blank;  // the first stale blank's attribute
  std::optional<Look> blankLook;
  constexpr int widestGapWritten = 4;
  int gap = 0;
  bool wideGap = false;
  for (int column = first; column <= screenColumns; ++column) {
    const Cell cell = cells[column];
    if (!isBlank(cell)) {
      if (!stale[column]) return std::nullopt;
      wideGap = wideGap || gap > widestGapWritten;
      gap = 0;
      continue;
    }
    const Look look = lookOf(cell);
    if (look != blankLook.value_or(look)) return std::nullopt;
    blankLook = look;
    if (stale[column]) {
      if (!blank) blank = cell.attribute;
    } else if (shown[column - 1] == unknownLook) {
      return std::nullopt;
    }
    ++gap;
  }
  if (!blank || !wideGap || !(options_.eraseInColour || shownBackground(*blank) == -1)) return std::nullopt;
  return blank;
}

Renderer::RowState Renderer::rowState(int row) const {
  RowState state{terminalCursor_, sgr_, {}};
  std::copy_n(shownRow(row), screenColumns, state.shown.begin());
  return state;
}

void Renderer::setRowState(int row, const RowState& state) {
  terminalCursor_ = state.cursor;
  sgr_ = state.sgr;
  std::copy(state.shown.begin(), state.shown.end(), shownRow(row));
}

// The last column of the run of blanks that look alike from a blank's column on.
int Renderer::blankRunEnd(const RowCells& cells, int column, int columns) {
  const Look look = lookOf(cells[column]);
  int runEnd = column;
  while (runEnd < columns && lookOf(cells[runEnd + 1]) == look) ++runEnd;
  return runEnd;
}

// The stale cells of one row, left to right: a run of blanks up to the row's end as one erase to
// the end of the line, a long run of blanks inside the row as one erase of characters, every other
// cell as its glyph, in stretches that the colours set draw as they come.
void Renderer::drawStale(std::string& out, int row, const RowCells& cells, const StaleCells& stale, int lastStale) {
  const int columns = std::min(size_.columns, screenColumns);
  // The first stale column from one column to another, or the one after the last.
  const auto staleBetween = [&](int from, int to) {
    return static_cast<int>(std::find(stale.begin() + from, stale.begin() + to + 1, true) - stale.begin());
  };
  for (int column = staleBetween(1, lastStale); column <= lastStale; column = staleBetween(column + 1, lastStale)) {
    const Cell cell = cells[column];
    int runEnd = isBlank(cell) ? blankRunEnd(cells, column, columns) : 0;
    if (runEnd > 0 && cheaperErased(cell, column, runEnd, lastStale)) {
      moveTo(out, row, column, cells);
      setBlankColours(out, cell.attribute);
      if (runEnd == columns && columns == size_.columns) {
        out += "\x1b[K";
      } else {
        appendSequence(out, runEnd - column + 1, 'X');
      }
      std::fill(shownRow(row) + column - 1, shownRow(row) + runEnd, lookOf(cell));
      column = runEnd;
      continue;
    }
    setColoursFor(out, cell);
    moveTo(out, row, column, cells, Next::glyph);
    // The stale cells that follow and need no colours of their own, blanks that are not cheaper
    // erased among them.
    const std::uint8_t colours = *sgr_;
    const Look blankInColours = lookOf(Cell{' ', colours});
    int last = column;
    for (int next = column + 1; next <= lastStale; ++next) {
      if (!stale[next]) {
        // Cells that show already are written again on the way to the next stale one where a move
        // there would write them again too: three at most, since four cells written again take four
        // bytes at least, as many as a move right over them.
        constexpr int longestGapWrittenAgain = 3;
        const int reach = std::min(lastStale, next + longestGapWrittenAgain);
        const int nextStale = staleBetween(next + 1, reach);
        if (nextStale > reach || shortestWay(CursorState{row, next}, row, nextStale, cells, Next::glyph) != Way::again) break;
        next = nextStale;
      }
      const Cell following = cells[next];
      if (!isBlank(following)) {
        if (following.attribute != colours) break;
      } else {
        if (lookOf(following) != blankInColours) break;
        if (next > runEnd) runEnd = blankRunEnd(cells, next, columns);
        if (cheaperErased(following, next, runEnd, lastStale)) break;
      }
      last = next;
    }
    writeCells(out, row, column, last, cells);
    column = last;
  }
}

// Whether the blanks from a column to the end of their run cost fewer bytes erased than written:
// writing the run's stale part costs a byte a cell; an erase inside the row also costs a move
// after it.
bool Renderer::cheaperErased(Cell blank, int column, int runEnd, int lastStale) const {
  if (!options_.eraseInColour && shownBackground(blank.attribute) != -1) return false;
  const int columns = std::min(size_.columns, screenColumns);
  const bool toLineEnd = runEnd == columns && columns == size_.columns;
  const std::size_t eraseCost = (toLineEnd ? 3 : sequenceLength(runEnd - column + 1)) + (toLineEnd || runEnd >= lastStale ? 0 : 4);
  return eraseCost < static_cast<std::size_t>(std::min(runEnd, lastStale) - column + 1);
}

// A blank needs only its background: the colours already set do when that matches.
bool Renderer::coloursSetFor(std::uint8_t blankAttribute) const {
  if (!sgr_) return false;
  const int background = shownBackground(*sgr_);
  return background == shownBackground(blankAttribute);
}

void Renderer::setBlankColours(std::string& out, std::uint8_t attribute) {
  if (coloursSetFor(attribute)) return;
  out += sgrTo(attribute);
  sgr_ = attribute;
}

// The colours a cell is drawn in: a character's attribute, a blank's background.
void Renderer::setColoursFor(std::string& out, Cell cell) {
  if (isBlank(cell)) {
    setBlankColours(out, cell.attribute);
  } else if (sgr_ != cell.attribute) {
    out += sgrTo(cell.attribute);
    sgr_ = cell.attribute;
  }
}

// Cells from one column to another, in the colours set.
void Renderer::writeCells(std::string& out, int row, int first, int last, const RowCells& cells) {
  std::array<char, longestGlyphUtf8 * screenColumns> glyphs;
  std::size_t length = 0;
  Look* shown = shownRow(row);
  for (int column = first; column <= last; ++column) {
    length += putGlyph(&glyphs[length], cells[column].character, options_.utf8);
    shown[column - 1] = lookOf(cells[column]);
  }
  out.append(glyphs.data(), length);
  // Past the terminal's last column the terminal waits to wrap: only a line start, an absolute move
  // or the next glyph on the row below is sure to go where it should from there. A terminal that
  // does not wait may be anywhere then.
  const bool wrapReached = last >= size_.columns;
  terminalCursor_.row = wrapReached && !options_.pendingWrap ? 0 : row;
  terminalCursor_.column = last + 1;
}

// The shortest bytes that take the terminal's cursor from where it stands to a cell of the row whose
// cells are given: an absolute move, a line start, a line feed, a relative move, writing again the
// cells on the way that the terminal already shows, or nothing where a wrap is pending and the
// glyph that comes next takes it. The ways are compared by their lengths; the first of equals is
// taken.
Renderer::Way Renderer::shortestWay(CursorState from, int row, int column, const RowCells& cells, Next next) const {
  Way way = Way::absolute;
  std::size_t shortest = absoluteMoveLength(row, column);
  const auto consider = [&](Way candidate, std::size_t length) {
    if (length < shortest) {
      way = candidate;
      shortest = length;
    }
  };
  if (from.row > 0) {
    const bool wrapPending = from.column > size_.columns;
    const std::size_t along = column == 1 ? 0 : sequenceLength(column - 1);
    if (from.row == row) {
      consider(Way::lineStart, 1 + along);
      if (!wrapPending && column > from.column) consider(Way::right, sequenceLength(column - from.column));
      if (!wrapPending && column < from.column) consider(Way::left, sequenceLength(from.column - column));
      // Every cell written again takes a byte at least.
      if (!wrapPending && column > from.column && static_cast<std::size_t>(column - from.column) < shortest) {
        if (const auto again = rewriteLength(row, from.column, column, cells)) consider(Way::again, *again);
      }
    } else if (row == from.row + 1) {
      consider(Way::nextLineStart, 2 + along);
      if (!wrapPending && column == from.column) consider(Way::lineFeed, 1);
      if (wrapPending && column == 1 && next == Next::glyph) consider(Way::pendingWrap, 0);
    }
  }
  return way;
}

void Renderer::travelTo(std::string& out, int row, int column, const RowCells& cells, Next next) {
  const int fromColumn = terminalCursor_.column;
  const Way way = shortestWay(terminalCursor_, row, column, cells, next);
  switch (way) {
    case Way::pendingWrap: break;
    case Way::absolute: appendAbsoluteMove(out, row, column); break;
    case Way::right: appendSequence(out, column - fromColumn, 'C'); break;
    case Way::left: appendSequence(out, fromColumn - column, 'D'); break;
    case Way::again:
      for (int again = fromColumn; again < column; ++again) {
        char glyph[longestGlyphUtf8];
        out.append(glyph, putGlyph(glyph, cells[again].character, options_.utf8));
      }
      break;
    case Way::lineFeed: out += '\n'; break;
    case Way::lineStart:
    case Way::nextLineStart:
      out += way == Way::lineStart ? "\r" : "\r\n";
      if (column != 1) appendSequence(out, column - 1, 'C');
      break;
  }
  terminalCursor_.row = row;
  terminalCursor_.column = column;
}

// The length of the glyphs of the cells from one column up to another, when the terminal shows
// them already, the colours now set draw them as they are and they are few.
std::optional<std::size_t> Renderer::rewriteLength(int row, int from, int to, const RowCells& cells) const {
  constexpr std::size_t longestRewrite = 8;
  const Look* shown = shownRow(row);
  std::size_t length = 0;
  for (int column = from; column < to; ++column) {
    const Cell cell = cells[column];
    if (shown[column - 1] != lookOf(cell)) return std::nullopt;
    if (!(isBlank(cell) ? coloursSetFor(cell.attribute) : sgr_ == cell.attribute)) return std::nullopt;
    char glyph[longestGlyphUtf8];
    length += putGlyph(glyph, cell.character, options_.utf8);
    if (length > longestRewrite) return std::nullopt;
  }
  return length;
}

// The cursor shown or hidden, and at the screen's current position (a pending wrap at column 81
// shows in column 80) unless it is hidden and may stay where it is; nothing of what the terminal
// already has.
std::string Renderer::placeCursor(const Screen& screen, bool visibilityKnown, HiddenCursor hidden) {
  const bool shown = screen.cursorShown();
  std::string out;
  if (shown || hidden == HiddenCursor::placed) {
    const int row = std::clamp(screen.row(), 1, std::max(1, std::min(size_.rows, screenRows)));
    const int column = std::clamp(screen.column(), 1, std::max(1, std::min(size_.columns, screenColumns)));
    moveTo(out, row, column, cellsOf(screen, row));
  }
  if (!visibilityKnown || terminalCursor_.shown != shown) out += shown ? showCursor : hideCursor;
  cursor_ = CursorState{terminalCursor_.row, terminalCursor_.column, shown};
  return out;
}

std::string Renderer::leave(const Screen& screen, TerminalSize size) {
  const int rows = std::max(1, std::min(size.rows, screenRows));
  const int belowText = std::min(lastRowInUse(screen), rows) + 1;
  const int belowPosition = std::min(screen.row(), rows) + (screen.column() > 1 ? 1 : 0);
  const int row = std::max(belowText, belowPosition);
  std::string out = "\x1b[0m";
  if (row <= rows) {
    out += "\x1b[" + std::to_string(row) + ";1H";
  } else {
    out += "\x1b[" + std::to_string(rows) + ";1H\r\n";
  }
  cursor_.reset();
  sgr_.reset();
  return out;
}

}  // namespace console
