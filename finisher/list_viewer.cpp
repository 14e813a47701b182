// The list viewer: a list file shown full-screen, 23 lines to a page, moved through by line, by
// page and sideways until Esc.
//
// The file is read once at the start to record where each line begins; every page after that is
// one move of the reading position and at most 23 line reads, however long the file is.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/charset.h"
#include "console/pc_keys.h"
#include "console/run_time_error.h"
#include "finisher/finisher.h"
#include "finisher/internal.h"
#include "finisher/list_viewer.h"

namespace finisher {

namespace {

using console::blanks;
using console::character;
using console::Console;
using console::Files;

constexpr int pageRows = 23;
constexpr int firstPageRow = 2;
constexpr int lastPageRow = firstPageRow + pageRows - 1;
constexpr int rowWidth = 80;
constexpr int tabWidth = 8;
// Lines beyond this many are not indexed: a longer file shows its first maxLines lines.
constexpr int maxLines = 16384;
constexpr int maxColumnOffset = 32767;
// printCentred takes at most this many characters.
constexpr std::size_t longestBarText = 78;

Text commandText() {
  return "[Commands:]            " + character(24) + character(25) +
         "         [ESC] EXITS        PGE UP/DWN  [Home] [End] ";
}

// What the key loop does after a key.
enum class After { draw, wait, finish };

struct Position {
  int lineCount = 0;  // lines in the index
  int topLine = 1;    // the line shown on the first page row
  int columnOffset = 1;  // the character of every line shown in column 1
};

After handleKey(const Text& key, Position& at) {
  using console::PcKey;
  using console::scanCodeOf;
  if (key.size() == 1) {
    if (key[0] == console::escKey) return After::finish;
    if (key[0] == console::enterKey) return After::draw;
    return After::wait;
  }
  if (!console::isExtendedKey(key)) return After::wait;
  const int lastFullPageTop = at.lineCount - pageRows + 1;
  switch (console::scanCodeIn(key)) {
    case scanCodeOf(PcKey::up):
      if (at.topLine == 1) return After::wait;
      --at.topLine;
      return After::draw;
    case scanCodeOf(PcKey::down):
      if (at.topLine >= lastFullPageTop) return After::wait;
      ++at.topLine;
      return After::draw;
    case scanCodeOf(PcKey::right):
      if (at.columnOffset == maxColumnOffset) return After::wait;
      ++at.columnOffset;
      return After::draw;
    case scanCodeOf(PcKey::left):
      if (at.columnOffset == 1) return After::wait;
      --at.columnOffset;
      return After::draw;
    case scanCodeOf(PcKey::pageUp):
      at.topLine = std::max(1, at.topLine - pageRows);
      return After::draw;
    case scanCodeOf(PcKey::pageDown):
      at.topLine += pageRows;
      if (at.topLine > at.lineCount) at.topLine = std::max(1, lastFullPageTop);
      return After::draw;
    case scanCodeOf(PcKey::home):
      at.topLine = 1;
      return After::draw;
    case scanCodeOf(PcKey::end):
      at.topLine = std::max(1, lastFullPageTop);
      return lastFullPageTop < 1 ? After::wait : After::draw;
    default:
      return After::wait;
  }
}

struct LineIndex {
  std::vector<std::int64_t> lineStarts;
  // The lines are UTF-8 text, shown as their characters; otherwise every byte is a code page 437
  // character. Decided once for the whole file, so a page never changes its charset.
  bool utf8 = false;
};

// The byte position at which each line begins, as the file reports it after each read, so that a
// lone CR, a lone LF or a dropped zero byte never makes a row begin inside a line; and the charset
// of the lines indexed.
LineIndex indexLines(Files& files) {
  LineIndex index;
  index.lineStarts.reserve(maxLines);
  console::Utf8Scan scan;
  const console::LineReader::LineRuns seen = [&scan](std::string_view run) { scan.take(run); };
  while (index.lineStarts.size() < maxLines && !files.atEndOfFile(listFileNumber)) {
    index.lineStarts.push_back(files.nextBytePosition(listFileNumber));
    files.skipLine(listFileNumber, seen);
    scan.endLine();
  }
  index.utf8 = scan.isUtf8Text();
  return index;
}

// A line's first characters as cells, one per character, a tab as tabCell: UTF-8 characters as
// the code page 437 cells that show them, or else every byte as its own cell. Stops once `wanted`
// cells are there.
constexpr int tabCell = -1;
constexpr std::size_t maxUtf8Length = 4;
std::vector<int> lineCells(std::string_view line, bool utf8, std::size_t wanted) {
  std::vector<int> cells;
  for (std::size_t start = 0; cells.size() < wanted;) {
    // A tab byte is never part of a UTF-8 character, so the line may be cut at it; four bytes for
    // each character wanted hold them all, however many bytes each of them takes.
    const std::size_t tab = std::min(line.find('\t', start), line.size());
    const std::string_view part = line.substr(start, std::min(tab - start, maxUtf8Length * wanted));
    for (char cell : utf8 ? console::cp437CellsOfUtf8(part) : Text(part)) cells.push_back(static_cast<unsigned char>(cell));
    if (tab == line.size() || part.size() < tab - start) return cells;
    cells.push_back(tabCell);
    start = tab + 1;
  }
  return cells;
}

// A row's 80 characters: the line's characters from the column offset on, a tab as blanks up to
// the next multiple of 8 within the row, blanks after the end of the line.
Text rowText(std::string_view line, bool utf8, int columnOffset) {
  const std::vector<int> cells = lineCells(line, utf8, static_cast<std::size_t>(columnOffset - 1) + rowWidth);
  Text row;
  row.reserve(rowWidth);
  for (std::size_t i = static_cast<std::size_t>(columnOffset - 1); i < cells.size() && row.size() < rowWidth; ++i) {
    if (cells[i] == tabCell) {
      row.append(tabWidth - row.size() % tabWidth, ' ');
    } else {
      row.push_back(static_cast<char>(cells[i]));
    }
  }
  row.resize(rowWidth, ' ');
  return row;
}

void drawBars(Console& console, const Text& title) {
  console.setColours(0, 7);
  console.placeCursor(25, 1);
  console.printText(blanks(rowWidth), true);
  console.printCentred(25, commandText());
  console.placeCursor(1, 1);
  console.printText(blanks(rowWidth), true);
  console.printCentred(1, title);
}

// One page: one move of the reading position, then one line read per row while lines are left.
// Every byte is shown as its glyph, so no line can move text out of its row or reach the terminal
// as a control sequence.
void drawPage(Services& services, const LineIndex& index, const Position& at) {
  Files& files = services.files;
  if (at.lineCount > 0) files.seekToByte(listFileNumber, index.lineStarts[static_cast<std::size_t>(at.topLine - 1)]);
  for (int row = firstPageRow; row <= lastPageRow; ++row) {
    const int lineNumber = at.topLine + (row - firstPageRow);
    const bool lineLeft = lineNumber <= at.lineCount && !files.atEndOfFile(listFileNumber);
    const Text line = lineLeft ? files.readLine(listFileNumber) : Text();
    services.console.placeCursor(row, 1, false);
    services.console.printGlyphs(rowText(line, index.utf8, at.columnOffset));
  }
}

Text waitForKey(Console& console) {
  Text key;
  while (key.empty()) key = console.pollKey();
  return key;
}

void showFile(Services& services, const Text& fileName) {
  Console& console = services.console;
  console.clearScreen();
  const Text title = listTitleText(services.system.currentDirectoryOnScreen(), fileName);
  services.files.openForReading(fileName, listFileNumber);
  const LineIndex index = indexLines(services.files);
  drawBars(console, title);
  console.setColours(7, 1);
  console.setTextWindow(firstPageRow, lastPageRow);

  Position at;
  at.lineCount = static_cast<int>(index.lineStarts.size());
  for (;;) {
    drawPage(services, index, at);
    After next = After::wait;
    while (next == After::wait) next = handleKey(waitForKey(console), at);
    if (next == After::finish) return;
  }
}

}  // namespace

// "[ C:\MAIL\PENNET2.LST ]". When that is too long for the bar, the directory is cut from the
// front, at a backslash where one is at hand, so that the file's name stays in view:
// "[ ...\DEEP\DIR\PENNET.LST ]".
Text listTitleText(const Text& currentDirectory, const Text& fileName) {
  const Text opening = "[ ", closing = " ]", cut = "...";
  const Text path = currentDirectory + "\\" + console::toCapitals(fileName);
  if (opening.size() + path.size() + closing.size() <= longestBarText) return opening + path + closing;
  const std::size_t room = longestBarText - opening.size() - cut.size() - closing.size();
  std::string_view tail = std::string_view(path).substr(path.size() - room);
  if (auto separator = tail.find('\\'); separator != std::string_view::npos) tail.remove_prefix(separator);
  return opening + cut + Text(tail) + closing;
}

void viewListFile(Services& services, const Text& fileName) {
  try {
    showFile(services, fileName);
  } catch (const console::RunTimeError& error) {
    // A list file that is found but cannot be opened or read leads back to the menu; every other
    // failure (the keyboard's among them) ends the program as usual.
    if (error.place.module != console::place::openForReading.module) throw;
  }
  services.files.closeFile(listFileNumber);
  services.console.resetTextWindow();
  services.console.setColours(7, 1);
}

}  // namespace finisher
