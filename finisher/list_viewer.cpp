// The list viewer: a list file shown full-screen, 23 lines to a page, moved through by line, by
// page and sideways until Esc.
//
// Where each line begins is recorded as the pages need it, so a file of long lines shows its first
// page after reading little more than that page, and the rest is recorded while the viewer waits
// for a key; each row reads its line only as far as the row shows, so a page costs the same however
// long its lines are. While the viewer waits, the page that PgDn brings is drawn ahead as well, so
// that it goes out as soon as the key comes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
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
using console::ScreenAndKeyboard;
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
  int lineCount = 0;  // lines indexed: all of them, or enough for a line or page down from here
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

// The most bytes one UTF-8 character takes.
constexpr std::size_t maxUtf8Length = 4;

// The byte position at which each line begins, as the file reports it after each read, so that a
// lone CR, a lone LF or a dropped zero byte never makes a row begin inside a line. Lines are
// indexed only as far as they are asked for.
//
// The lines are UTF-8 text, shown as their characters, when the whole file is; otherwise every
// byte is a code page 437 character. Both show ASCII alike, so the question is settled (once, for
// the whole file, so a page never changes its charset) only when a page first shows another byte.
class LineIndex {
 public:
  // Room for the whole index at once: it never moves, so its peak memory is its own size. Pages of
  // it that no line reaches are never touched.
  explicit LineIndex(Files& files) : files_(files), starts_(maxLines) {}

  // How many lines are indexed after indexing up to `wanted` of them (fewer when the file, or the
  // index's limit, ends sooner).
  int reach(int wanted) {
    indexWhile([&](std::int64_t) { return lineCount() < wanted; });
    return lineCount();
  }
  // One step of indexing ahead while the program waits for a key, so that End finds the lines
  // known: a few hundred kilobytes, short enough that a key pressed meanwhile is not kept waiting.
  void indexAhead() {
    const std::int64_t until = nextStart_ + aheadStep;
    indexWhile([&](std::int64_t next) { return next < until; });
  }
  bool complete() const { return complete_; }
  int reachAll() { return reach(maxLines); }
  std::int64_t start(int lineNumber) const { return starts_[static_cast<std::size_t>(lineNumber - 1)]; }

  // Whether the lines are UTF-8 text, once settled; a line's bytes that are all ASCII read alike
  // either way and leave it open.
  bool utf8For(std::string_view shownBytes) {
    if (!charsetSettled_ && std::any_of(shownBytes.begin(), shownBytes.end(), [](char byte) { return byte & 0x80; })) {
      reachAll();
      charsetSettled_ = true;
      utf8_ = scan_.isUtf8Text();
    }
    return utf8_;
  }
  // How many bytes from a line's start hold its first n characters.
  std::size_t bytesFor(std::size_t characters) const { return utf8_ ? maxUtf8Length * characters : characters; }

 private:
  static constexpr std::int64_t aheadStep = 256 * 1024;

  int lineCount() const { return static_cast<int>(starts_.size()); }

  // Indexes the lines that follow while `more(where the next one begins)` holds, until the file or
  // the index's limit ends.
  template <class More>
  void indexWhile(More more) {
    if (complete_ || !more(nextStart_)) return;
    files_.seekToByte(listFileNumber, nextStart_);
    const console::LineReader::LineRuns seen = [this](std::string_view run) { scan_.take(run); };
    for (std::int64_t next = nextStart_; more(next); next = files_.nextBytePosition(listFileNumber)) {
      if (starts_.size() == maxLines || files_.atEndOfFile(listFileNumber)) {
        complete_ = true;
        break;
      }
      starts_.push_back(next);
      files_.skipLine(listFileNumber, seen);
      scan_.endLine();
    }
    nextStart_ = files_.nextBytePosition(listFileNumber);
  }

  Files& files_;
  LineStarts starts_;
  std::int64_t nextStart_ = 1;  // where the first line not yet indexed begins
  bool complete_ = false;
  console::Utf8Scan scan_;  // of the lines indexed
  bool charsetSettled_ = false;
  bool utf8_ = false;
};

// A row's 80 characters: the line's characters from the column offset on, a tab as blanks up to
// the next multiple of 8 within the row, blanks after the end of the line. UTF-8 characters show
// as the code page 437 cells that stand for them, or else every byte is its own cell; a tab counts
// as one character. A tab byte is never part of a UTF-8 character, so the line is cut at its tabs
// (a character may stand for cell 9 too); four bytes for each character wanted hold them all,
// however many bytes each of them takes.
Text rowText(std::string_view line, bool utf8, int columnOffset) {
  Text row;
  row.reserve(rowWidth);
  std::size_t skip = static_cast<std::size_t>(columnOffset - 1);  // characters left of the row
  for (std::size_t start = 0; row.size() < rowWidth;) {
    const std::size_t tab = std::min(line.find('\t', start), line.size());
    const std::size_t wanted = skip + rowWidth - row.size();
    const std::string_view part = line.substr(start, std::min(tab - start, (utf8 ? maxUtf8Length : 1) * wanted));
    const Text converted = utf8 ? console::cp437CellsOfUtf8(part) : Text();
    std::string_view cells = utf8 ? std::string_view(converted) : part;
    const std::size_t skipped = std::min(skip, cells.size());
    skip -= skipped;
    cells.remove_prefix(skipped);
    row.append(cells.substr(0, rowWidth - row.size()));
    if (tab == line.size() || part.size() < tab - start) break;
    if (skip > 0) {
      --skip;
    } else if (row.size() < rowWidth) {
      row.append(tabWidth - row.size() % tabWidth, ' ');
    }
    start = tab + 1;
  }
  row.resize(rowWidth, ' ');
  return row;
}

void drawBars(ScreenAndKeyboard& screenAndKeyboard, const Text& title) {
  screenAndKeyboard.setColours(0, 7);
  screenAndKeyboard.placeCursor(25, 1);
  screenAndKeyboard.printText(blanks(rowWidth), console::LineEnd::follows);
  screenAndKeyboard.printCentred(25, commandText());
  screenAndKeyboard.placeCursor(1, 1);
  screenAndKeyboard.printText(blanks(rowWidth), console::LineEnd::follows);
  // The title holds the current directory's name, a host text: its control codes are glyphs too.
  screenAndKeyboard.printCentredGlyphs(1, title);
}

// A line's first characters, as many as asked for, and whether they are UTF-8 text.
Text lineStart(Files& files, LineIndex& index, int lineNumber, std::size_t characters, bool& utf8) {
  for (;;) {
    const std::size_t bytes = index.bytesFor(characters);
    files.seekToByte(listFileNumber, index.start(lineNumber));
    Text line = files.readLinePart(listFileNumber, 0, bytes);
    utf8 = index.utf8For(line);
    // Settled as UTF-8 only now: its characters may take more bytes.
    if (index.bytesFor(characters) == bytes) return line;
  }
}

// One page: for each row while lines are left, a move to its line's start and a read of no more
// of it than the row shows at the column offset. Every byte is shown as its glyph, so no line can
// move text out of its row or reach the terminal as a control sequence.
void drawPage(Services& services, LineIndex& index, const Position& at) {
  const int lineCount = index.reach(at.topLine + pageRows - 1);
  for (int row = firstPageRow; row <= lastPageRow; ++row) {
    const int lineNumber = at.topLine + (row - firstPageRow);
    const std::size_t characters = static_cast<std::size_t>(at.columnOffset - 1) + rowWidth;
    bool utf8 = false;
    const Text line = lineNumber <= lineCount ? lineStart(services.files, index, lineNumber, characters, utf8) : Text();
    services.screenAndKeyboard.placeCursor(row, 1, console::CursorShown::hidden);
    services.screenAndKeyboard.printGlyphs(rowText(line, utf8, at.columnOffset));
  }
  standOnAnswer(services, firstPageRow, 1);
}

// The lines a key needs to know of: all of them for End; for every other key enough that a line
// or page down from here still finds its lines indexed.
int linesKnownFor(const Text& key, LineIndex& index, const Position& at) {
  if (key == console::keyText(console::PcKey::end)) return index.reachAll();
  return index.reach(at.topLine + 2 * pageRows);
}

// The next key. Until it comes, and once the page has had a moment to show, work ahead is done a
// step at a time; then the wait sleeps.
Text waitForKey(ScreenAndKeyboard& screenAndKeyboard, const ScreenAndKeyboard::AheadWork& ahead) {
  constexpr std::chrono::milliseconds pauseForThePage{5};
  for (;;) {
    if (Text key = screenAndKeyboard.pollKey(ahead, pauseForThePage); !key.empty()) return key;
  }
}

bool samePage(const Position& one, const Position& other) {
  return one.topLine == other.topLine && one.columnOffset == other.columnOffset;
}

// A page drawn ahead so that it goes out as soon as its key comes, and where that page stands.
struct DrawnPage {
  std::size_t drawing;
  Position at;
};

// The page a key brings from here, drawn ahead; nothing when the key keeps this page or the page
// could not be read now.
std::optional<DrawnPage> drawPageAhead(Services& services, LineIndex& index, const Position& at, console::PcKey key) {
  const Text keyText = console::keyText(key);
  Position next = at;
  const auto drawing = services.screenAndKeyboard.drawAhead([&] {
    next.lineCount = linesKnownFor(keyText, index, at);
    if (handleKey(keyText, next) != After::draw || samePage(next, at)) return false;
    drawPage(services, index, next);
    return true;
  });
  if (!drawing) return std::nullopt;
  return DrawnPage{*drawing, next};
}

// The keys whose pages are drawn ahead while a page is read, the likeliest first. End's page is
// drawn once every line is indexed, since it needs them all.
constexpr console::PcKey keysDrawnAhead[] = {console::PcKey::pageDown, console::PcKey::down, console::PcKey::pageUp,
                                             console::PcKey::up, console::PcKey::home};

void showFile(Services& services, const Text& fileName) {
  ScreenAndKeyboard& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.clearScreen();
  const Text title = listTitleText(services.system.currentDirectoryOnScreen(), fileName);
  services.files.openForReading(fileName, listFileNumber);
  LineIndex index(services.files);
  drawBars(screenAndKeyboard, title);
  screenAndKeyboard.setColours(7, 1);
  screenAndKeyboard.setTextWindow(firstPageRow, lastPageRow);

  Position at;
  std::vector<DrawnPage> drawnAhead;
  std::size_t keysTried = 0;
  // While the person reads a page: the pages of the likeliest keys, the lines ahead, End's page.
  const auto workAhead = [&] {
    const auto drawAheadFor = [&](console::PcKey key) {
      if (auto drawn = drawPageAhead(services, index, at, key)) drawnAhead.push_back(*drawn);
    };
    if (keysTried < std::size(keysDrawnAhead)) {
      drawAheadFor(keysDrawnAhead[keysTried++]);
      return true;
    }
    if (!index.complete()) {
      index.indexAhead();
      return true;
    }
    if (keysTried == std::size(keysDrawnAhead)) {
      ++keysTried;
      drawAheadFor(console::PcKey::end);
    }
    return false;
  };
  for (;;) {
    const auto drawn = std::find_if(drawnAhead.begin(), drawnAhead.end(),
                                    [&](const DrawnPage& page) { return samePage(page.at, at); });
    if (drawn == drawnAhead.end() || !screenAndKeyboard.showDrawnAhead(drawn->drawing)) {
      screenAndKeyboard.dropDrawnAhead();
      drawPage(services, index, at);
    }
    drawnAhead.clear();
    keysTried = 0;
    After next = After::wait;
    while (next == After::wait) {
      const Text key = waitForKey(screenAndKeyboard, workAhead);
      at.lineCount = linesKnownFor(key, index, at);
      next = handleKey(key, at);
    }
    if (next == After::finish) return;
  }
}

}  // namespace

void LineStarts::push_back(std::int64_t position) {
  const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) >> 32);
  if (high != (highs_.empty() ? 0 : highs_.back().second)) highs_.emplace_back(lows_.size(), high);
  lows_.push_back(static_cast<std::uint32_t>(position));
}

std::int64_t LineStarts::operator[](std::size_t index) const {
  // The last change of the high bits at or before this line.
  const auto after = std::upper_bound(highs_.begin(), highs_.end(), index,
                                      [](std::size_t line, const auto& change) { return line < change.first; });
  const std::uint64_t high = after == highs_.begin() ? 0 : std::prev(after)->second;
  return static_cast<std::int64_t>(high << 32 | lows_[index]);
}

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
    if (error.address.module != console::address::openForReading.module) throw;
  }
  services.files.closeFile(listFileNumber);
  services.screenAndKeyboard.resetTextWindow();
  services.screenAndKeyboard.setColours(7, 1);
}

}  // namespace finisher
