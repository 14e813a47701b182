// The renderer's bytes fed to a real terminal emulator (libvterm): what it shows must equal the
// screen model, cell for cell, and a small change must cost few bytes.
#include "console/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <functional>
#include <random>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"
#include "tests/support/cell_look.h"
#include "harness/pty_session.h"
#include "tests/support/sgr.h"

namespace console {
namespace {

char32_t decodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t value = lead & (0x7fu >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3fu);
  return value;
}

struct ShownCell {
  char32_t character;
  int foreground;  // PC colour, -1 the terminal's default
  int background;
  bool blink;
};

// A terminal emulator of the given size that the renderer's bytes are written to.
class Emulator {
 public:
  Emulator(int rows, int columns) : terminal_(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks all{};
      all.settermprop = &Emulator::onProperty;
      return all;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(terminal_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void write(std::string_view bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  ShownCell cell(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const char32_t character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    return {character, pcColour(cell.fg, true), pcColour(cell.bg, false), cell.attrs.blink != 0};
  }
  // How a cell looks without colours: reverse video and bold, and the colours it is drawn in.
  struct Plain {
    bool reverse, bold, blink;
    int foreground, background;
  };
  Plain plain(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return {cell.attrs.reverse != 0, cell.attrs.bold != 0, cell.attrs.blink != 0, pcColour(cell.fg, true),
            pcColour(cell.bg, false)};
  }
  std::pair<int, int> cursor() {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return {position.row + 1, position.col + 1};
  }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  static int onProperty(VTermProp property, VTermValue* value, void* self) {
    if (property == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(self)->cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static int pcColour(VTermColor colour, bool foreground) {
    using testing_support::ColourChoice;
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return testing_support::kDefaultColour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      return testing_support::pcColour({.kind = ColourChoice::indexed, .index = colour.indexed.idx});
    }
    return testing_support::pcColour(
        {.kind = ColourChoice::direct, .rgb = {colour.rgb.red, colour.rgb.green, colour.rgb.blue}});
  }


  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
};

// A cell as the terminal should show it: in its PC colours, or the DOS default attribute (light
// grey on black) in the terminal's own colours. With 16 colours white on light grey shows in grey,
// which stands out from the light grey of those palettes.
ShownCell expectedCell(const Cell& cell, bool utf8, ColourDepth depth) {
  const char32_t character = utf8 ? decodeUtf8(glyphUtf8(cell.character)) : static_cast<char32_t>(glyphAscii(cell.character));
  const auto [foreground, background] = testing_support::shownColours(cell.attribute, depth == ColourDepth::ansi16);
  return {character, foreground, background, (cell.attribute & 0x80) != 0};
}

std::string describe(const ShownCell& cell) {
  return "U+" + std::to_string(cell.character) + " fg " + std::to_string(cell.foreground) + " bg " +
         std::to_string(cell.background) + (cell.blink ? " blink" : "");
}

// Every cell of the model within rows x columns as the emulator shows it.
void expectShowsScreen(Emulator& emulator, const Screen& screen, int rows = screenRows, int columns = screenColumns,
                       bool utf8 = true, ColourDepth depth = ColourDepth::ansi16) {
  int mismatches = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ShownCell want = expectedCell(screen.cell(row, column), utf8, depth);
      const ShownCell got = emulator.cell(row, column);
      const bool alike = testing_support::lookOf(want.character, want.foreground, want.background, want.blink) ==
                         testing_support::lookOf(got.character, got.foreground, got.background, got.blink);
      if (!alike && ++mismatches <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << ": shows " << describe(got) << ", model " << describe(want);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The cursor visible as the model says and, when shown, where the model has it (column 81 shows
// in column 80). A hidden one may stay where the drawing left it.
void expectCursor(Emulator& emulator, const Screen& screen) {
  EXPECT_EQ(emulator.cursorVisible(), screen.cursorShown());
  if (!screen.cursorShown()) return;
  EXPECT_EQ(emulator.cursor(), std::make_pair(screen.row(), std::min(screen.column(), screenColumns)));
}

void drawMenu(Screen& screen) {
  screen.setColours(15, 1);
  screen.clearScreen();
  screen.setColours(14, 1);
  screen.drawFrame(10, 70, 2, 15);
  screen.setColours(30, 4);
  screen.printCentred(4, "Blinking yellow on red");
  screen.setColours(10, 0);
  screen.printCentred(12, "Pick a signature");
}

void drawEveryColour(Screen& screen) {
  screen.clearScreen();
  for (int foreground = 0; foreground < 32; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      screen.setColours(foreground, background);
      screen.printText("#", console::LineEnd::none);
    }
  }
}

void drawEveryGlyph(Screen& screen) {
  screen.setColours(7, 1);
  screen.clearScreen();
  screen.placeCursor(3, 1);
  std::string codes;
  for (int code = 0; code < 256; ++code) codes += static_cast<char>(code);
  screen.printGlyphs(codes);
}

void fillLastCell(Screen& screen) {
  screen.setColours(0, 7);
  screen.clearScreen();
  screen.placeCursor(1, 1);
  screen.printText("top row stays", console::LineEnd::none);
  screen.placeCursor(25, 80);
  screen.printText("Z", console::LineEnd::none);  // column 81 now: a wrap is pending, nothing scrolled
}

struct ScreenCase {
  const char* name;
  std::function<void(Screen&)> draw;
};

const ScreenCase screenCases[] = {
    {"frame", drawMenu},
    {"every colour", drawEveryColour},
    {"every glyph", drawEveryGlyph},
    {"last cell with wrap pending", fillLastCell},
};

TEST(RendererTest, EmulatorShowsWhatTheModelHolds) {
  const std::pair<ColourDepth, const char*> depths[] = {
      {ColourDepth::ansi16, "16 colours"}, {ColourDepth::palette256, "256 colours"}, {ColourDepth::trueColour, "true colour"}};
  for (const auto& [depth, depthName] : depths) {
    for (const ScreenCase& screenCase : screenCases) {
      SCOPED_TRACE(std::string(screenCase.name) + ", " + depthName);
      Screen screen;
      screenCase.draw(screen);
      Renderer renderer({.utf8 = true, .colours = depth});
      Emulator emulator(screenRows, screenColumns);
      emulator.write(renderer.render(screen, {}));
      expectShowsScreen(emulator, screen, screenRows, screenColumns, true, depth);
      expectCursor(emulator, screen);
    }
  }
}

TEST(RendererTest, AsciiStandInsForTerminalsWithoutUtf8) {
  Screen screen;
  drawMenu(screen);
  Renderer renderer({.utf8 = false});
  Emulator emulator(screenRows, screenColumns);
  const std::string bytes = renderer.render(screen, {});
  for (unsigned char byte : bytes) ASSERT_LT(byte, 0x80);
  emulator.write(bytes);
  expectShowsScreen(emulator, screen, screenRows, screenColumns, false);
  EXPECT_EQ(emulator.cell(2, 10).character, U'+');
  EXPECT_EQ(emulator.cell(2, 11).character, U'-');
  EXPECT_EQ(emulator.cell(3, 10).character, U'|');
}

// The menu drawn and shown on an 80x25 terminal, ready for a change.
class RendererOnMenu : public testing::Test {
 protected:
  RendererOnMenu() {
    drawMenu(screen);
    present();
  }
  void present() { emulator.write(renderer.render(screen, {})); }

  Screen screen;
  Renderer renderer;
  Emulator emulator{screenRows, screenColumns};
};

TEST_F(RendererOnMenu, SecondRenderSendsOnlyTheChange) {
  EXPECT_EQ(renderer.render(screen, {}), "") << "nothing changed, nothing sent";

  // A clock in the corner ticks: 11 cells.
  screen.setColours(14, 1);
  screen.placeCursor(1, 69, console::CursorShown::hidden);
  screen.printText("10:41:07 PM", console::LineEnd::none);
  const std::string tick = renderer.render(screen, {});
  EXPECT_LT(tick.size(), 40u) << tick;
  emulator.write(tick);
  expectShowsScreen(emulator, screen);
  expectCursor(emulator, screen);

  // Rewriting cells with what they already hold sends nothing.
  screen.placeCursor(1, 69, console::CursorShown::hidden);
  screen.printText("10:41:07 PM", console::LineEnd::none);
  EXPECT_EQ(renderer.render(screen, {}), "");
}

// The colours stay set from one render to the next, and a hidden cursor stays where it was drawn:
// a clock's tick in its own colours is a move and the changed digit. Once something else may have
// set colours (a child), they are set again.
TEST_F(RendererOnMenu, AClockTickSendsOnlyTheMoveAndTheDigit) {
  const auto tick = [&](const char* text) {
    screen.setColours(14, 1);
    screen.placeCursor(3, 60, console::CursorShown::hidden);
    screen.printText(text, console::LineEnd::follows);
    return renderer.render(screen, {});
  };
  emulator.write(tick("10:41:07 PM"));
  const std::string next = tick("10:41:08 PM");
  EXPECT_EQ(next, "\x1b[4D8");
  emulator.write(next);
  expectShowsScreen(emulator, screen);
  expectCursor(emulator, screen);

  emulator.write("\x1b[0;31;42m");
  renderer.forgetShown();
  const std::string afterChild = tick("10:41:09 PM");
  EXPECT_NE(afterChild.find("\x1b[0;"), std::string::npos) << afterChild;
  emulator.write(afterChild);
  expectShowsScreen(emulator, screen);
}

// A change of attribute sends only what differs from the colours set: the foreground, the
// background or the blink alone; what must be taken away (blink, bold, the colours for the
// terminal's own) takes a reset and everything after it.
TEST(RendererTest, AnAttributeChangeSendsOnlyWhatDiffers) {
  struct Change {
    const char* name;
    ColourDepth depth;
    std::pair<int, int> from, to;  // foreground, background
    const char* sgr;               // what comes between the two characters
  };
  const Change changes[] = {
      {"foreground", ColourDepth::ansi16, {15, 1}, {14, 1}, "\x1b[93m"},
      {"background", ColourDepth::ansi16, {14, 1}, {14, 2}, "\x1b[42m"},
      {"both", ColourDepth::ansi16, {14, 1}, {0, 7}, "\x1b[30;47m"},
      {"blink added", ColourDepth::ansi16, {14, 1}, {30, 1}, "\x1b[5m"},
      {"blink taken away", ColourDepth::ansi16, {30, 1}, {14, 1}, "\x1b[0;93;44m"},
      {"to the terminal's own", ColourDepth::ansi16, {14, 1}, {7, 0}, "\x1b[0m"},
      {"from the terminal's own", ColourDepth::ansi16, {7, 0}, {14, 1}, "\x1b[93;44m"},
      {"256-colour foreground", ColourDepth::palette256, {7, 1}, {0, 1}, "\x1b[38;5;16m"},
      {"true-colour background", ColourDepth::trueColour, {0, 1}, {0, 7}, "\x1b[48;2;170;170;170m"},
      {"bold taken away", ColourDepth::none, {15, 7}, {7, 7}, "\x1b[0;7m"},
      {"reverse added", ColourDepth::none, {15, 0}, {15, 7}, "\x1b[7m"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Screen screen;
    screen.clearScreen();
    screen.placeCursor(5, 10);
    screen.setColours(change.from.first, change.from.second);
    screen.printText("A", console::LineEnd::none);
    screen.setColours(change.to.first, change.to.second);
    screen.printText("B", console::LineEnd::none);
    Renderer renderer({.colours = change.depth});
    const std::string bytes = renderer.render(screen, {});
    const std::size_t a = bytes.find('A'), b = bytes.find('B');
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << bytes;
    EXPECT_EQ(bytes.substr(a + 1, b - a - 1), change.sgr);
  }
}

TEST(RendererTest, FullTwoColourRedrawIsCompact) {
  Screen screen;
  screen.setColours(7, 0);
  screen.clearScreen();
  Renderer renderer;
  Emulator emulator(screenRows, screenColumns);
  emulator.write(renderer.render(screen, {}));

  screen.setColours(15, 1);
  screen.clearScreen();
  screen.setColours(14, 1);
  screen.drawFrame(1, 80, 1, 23);
  for (int row = 2; row <= 22; ++row) {
    screen.placeCursor(row, 2);
    screen.printText(std::string(78, static_cast<char>('A' + row)), console::LineEnd::none);
  }
  const std::string bytes = renderer.render(screen, {});
  EXPECT_LT(bytes.size(), 6000u);
  emulator.write(bytes);
  expectShowsScreen(emulator, screen);
}

// A page of text between two bars in other colours, as the list viewer shows it: the terminal is
// cleared in the text's colours, and the colours change once to the text's and once to the bars'.
TEST(RendererTest, PageBetweenTwoBarsChangesColoursTwice) {
  Screen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  screen.setColours(0, 7);
  for (const int row : {1, 25}) {
    screen.placeCursor(row, 1);
    screen.printText(std::string(80, ' '), console::LineEnd::none);
    screen.printCentred(row, row == 1 ? "[ TITLE ]" : "[Commands:]");
  }
  screen.setColours(7, 1);
  screen.setTextWindow(2, 24);
  for (int row = 2; row <= 24; ++row) {
    screen.placeCursor(row, 1);
    screen.printText(std::string(static_cast<std::size_t>(row * 3), static_cast<char>('a' + row)), console::LineEnd::none);
  }
  Renderer renderer({.colours = ColourDepth::palette256});
  const std::string bytes = renderer.render(screen, {});
  int colourChanges = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    if (bytes[bytes.find_first_not_of("0123456789;", at + 2)] == 'm') ++colourChanges;
  }
  EXPECT_EQ(colourChanges, 2) << bytes;
  // The bottom bar follows the page's last row, a line end away; the title bar comes last.
  EXPECT_EQ(bytes.find("\x1b[25"), std::string::npos) << bytes;
  Emulator emulator(screenRows, screenColumns);
  emulator.write(bytes);
  expectShowsScreen(emulator, screen);
}

// A hidden cursor is moved only where a child is to start writing at it.
TEST(RendererTest, UntouchedScreenSendsOnlyTheCursor) {
  struct Case {
    console::CursorShown cursor;
    Renderer::HiddenCursor hidden;
    const char* bytes;
  };
  for (const auto& [cursor, hidden, bytes] :
       {Case{console::CursorShown::hidden, Renderer::HiddenCursor::leftWhereDrawn, "\x1b[?25l"},
        Case{console::CursorShown::hidden, Renderer::HiddenCursor::placed, "\x1b[7;12H\x1b[?25l"},
        Case{console::CursorShown::shown, Renderer::HiddenCursor::leftWhereDrawn, "\x1b[7;12H\x1b[?25h"}}) {
    Screen screen;
    screen.startAt(7, 12);
    screen.placeCursor(7, 12, cursor);
    Renderer renderer;
    EXPECT_EQ(renderer.render(screen, {}, hidden), bytes);
  }
}

// A hidden cursor left where the drawing ended goes where the model has it once it is shown, or
// once a child is to start at it.
TEST_F(RendererOnMenu, AHiddenCursorIsPlacedWhenShownOrForAChild) {
  for (const bool forChild : {false, true}) {
    SCOPED_TRACE(forChild ? "for a child" : "shown");
    screen.placeCursor(20, 5, console::CursorShown::hidden);
    screen.printText(forChild ? "child" : "shown", console::LineEnd::none);
    screen.placeCursor(3, 7, console::CursorShown::hidden);
    present();
    EXPECT_EQ(emulator.cursor(), std::make_pair(20, 10));
    if (forChild) {
      emulator.write(renderer.render(screen, {}, Renderer::HiddenCursor::placed));
      EXPECT_FALSE(emulator.cursorVisible());
    } else {
      screen.placeCursor(3, 7, console::CursorShown::shown);
      present();
      EXPECT_TRUE(emulator.cursorVisible());
    }
    EXPECT_EQ(emulator.cursor(), std::make_pair(3, 7));
  }
}

TEST_F(RendererOnMenu, CursorVisibilityFollowsTheModel) {
  expectCursor(emulator, screen);

  screen.placeCursor(20, 5, console::CursorShown::shown);
  present();
  expectCursor(emulator, screen);

  // Drawing hides the cursor first, and shows it again at the end.
  screen.printText("typing", console::LineEnd::none);
  const std::string bytes = renderer.render(screen, {});
  EXPECT_TRUE(bytes.starts_with("\x1b[?25l")) << bytes;
  emulator.write(bytes);
  expectCursor(emulator, screen);
  EXPECT_EQ(emulator.cursor(), std::make_pair(20, 11));
}

TEST(RendererTest, SmallerTerminalShowsTheTopLeftPart) {
  Screen screen;
  drawMenu(screen);
  screen.placeCursor(25, 80, console::CursorShown::shown);
  screen.printText("X", console::LineEnd::none);  // beyond the small terminal: must not scroll or wrap into it
  Renderer renderer;
  Emulator emulator(20, 60);
  emulator.write(renderer.render(screen, {.rows = 20, .columns = 60}));
  expectShowsScreen(emulator, screen, 20, 60);
  EXPECT_EQ(emulator.cursor(), std::make_pair(20, 60));
}

// Larger than the grid both ways or one way only: outside the grid the terminal keeps its own
// colours, and what stood there is gone.
TEST(RendererTest, ClearBlanksTheTerminalBesideAndBelowTheGrid) {
  for (const TerminalSize size : {TerminalSize{30, 100}, TerminalSize{30, screenColumns}, TerminalSize{screenRows, 100}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    Emulator emulator(size.rows, size.columns);
    emulator.write("\x1b[5;90Hleft over\x1b[28;3Hleft over");
    Screen screen;
    drawMenu(screen);
    Renderer renderer;
    emulator.write(renderer.render(screen, size));
    expectShowsScreen(emulator, screen);
    int unlike = 0;
    for (int row = 1; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        if (row <= screenRows && column <= screenColumns) continue;
        const ShownCell cell = emulator.cell(row, column);
        if (cell.character != U' ' || cell.background != -1) ++unlike;
      }
    }
    EXPECT_EQ(unlike, 0) << "cells outside the grid that are not the terminal's own blank";
  }
}

TEST_F(RendererOnMenu, AfterAChildOnlyWrittenCellsAreDrawn) {
  emulator.write("\x1b[2;10Hchild output");  // a child printed over the frame
  renderer.forgetShown();
  screen.setColours(14, 1);
  screen.placeCursor(2, 10);
  screen.printText(std::string(1, static_cast<char>(201)), console::LineEnd::none);  // what the model held, written again
  present();

  EXPECT_EQ(emulator.cell(2, 10).character, decodeUtf8(glyphUtf8(201)));
  EXPECT_EQ(emulator.cell(2, 11).character, U'h') << "the child's text stays where nothing was written";
  expectCursor(emulator, screen);
}

TEST_F(RendererOnMenu, RepaintAllRestoresAGarbledTerminal) {
  emulator.write("\x1b[0m\x1b[2J\x1b[3;3Hgarbage");
  renderer.repaintAll();
  present();
  expectShowsScreen(emulator, screen);
  expectCursor(emulator, screen);
}

TEST(RendererTest, ChangeOutsideTheTerminalIsDrawnOnceItGrows) {
  Screen screen;
  drawMenu(screen);
  Renderer renderer;
  Emulator small(20, 60);
  small.write(renderer.render(screen, {.rows = 20, .columns = 60}));

  screen.setColours(12, 0);
  screen.placeCursor(22, 70);
  screen.printText("hidden", console::LineEnd::none);
  small.write(renderer.render(screen, {.rows = 20, .columns = 60}));

  Emulator large(screenRows, screenColumns);
  renderer.repaintAll();
  large.write(renderer.render(screen, {}));
  expectShowsScreen(large, screen);
}


// --- Byte economy: every render below must still show exactly the model ---------------------

// A line of words of random lengths, as a real list file has.
std::string wordsLine(std::mt19937& random, int length) {
  std::string line;
  while (static_cast<int>(line.size()) < length) {
    const int word = std::uniform_int_distribution<int>(1, 10)(random);
    for (int i = 0; i < word; ++i) line += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(random));
    line += ' ';
  }
  return line.substr(0, static_cast<std::size_t>(length));
}

// A viewer-like page: rows 2 to 24 of words on blue, each as wide as the whole row.
void drawPage(Screen& screen, std::mt19937& random) {
  screen.setColours(7, 1);
  for (int row = 2; row <= 24; ++row) {
    std::string text = wordsLine(random, std::uniform_int_distribution<int>(0, 79)(random));
    text.resize(80, ' ');
    screen.placeCursor(row, 1, console::CursorShown::hidden);
    screen.printGlyphs(text);
  }
}

// The least a terminal can be sent for a new page: each row's glyphs up to its last non-blank, an
// erase of the rest, and a line start with a line feed to reach it.
std::size_t leastBytesForPage(const Screen& screen) {
  std::size_t bytes = 0;
  for (int row = 2; row <= 24; ++row) {
    int last = 0;
    for (int column = 1; column <= screenColumns; ++column) {
      if (screen.cell(row, column).character != ' ') last = column;
    }
    bytes += static_cast<std::size_t>(last) + 3 + 2;
  }
  return bytes;
}

TEST(RendererEconomy, ANewPageCostsLittleMoreThanItsText) {
  std::mt19937 random(17);
  Screen screen;
  screen.setColours(0, 0);
  screen.clearScreen();
  Renderer renderer;
  Emulator emulator(screenRows, screenColumns);
  for (int page = 0; page < 20; ++page) {
    drawPage(screen, random);
    const std::size_t least = leastBytesForPage(screen);
    const std::string bytes = renderer.render(screen, {});
    emulator.write(bytes);
    expectShowsScreen(emulator, screen);
    if (page > 0) {
      EXPECT_LE(bytes.size(), least + least / 20) << "page " << page;
    }
  }
}

TEST(RendererEconomy, AClearedScreenSendsOnlyWhatIsNotABlankInTheTerminalsColours) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> draw;
    std::size_t mostBytes;
  };
  const Case cases[] = {
      // The exit: a clear in light grey on black and the cursor shown at the top.
      {"cleared", [](Screen& screen) {
         screen.setColours(7, 0);
         screen.clearScreen();
         screen.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
       }, 30},
      // A grey box of 61 by 14 cells with a frame and a line of text on black: about one byte a
      // cell shown, three for each frame glyph, and a few bytes a row for the black around it.
      {"box", [](Screen& screen) {
         screen.setColours(0, 0);
         screen.clearScreen();
         screen.setColours(15, 7);
         screen.drawFrame(10, 70, 2, 15);
         screen.setColours(1, 7);
         for (int row = 3; row <= 14; ++row) {
           screen.placeCursor(row, 11);
           screen.printText(std::string(59, ' '), console::LineEnd::follows);
         }
         screen.printCentred(7, "Select Signature to use 1-9, A-Z [ENTER = 1]");
       }, 61 * 14 + 2 * (61 + 14) * 2 + 25 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    c.draw(screen);
    Renderer renderer;
    Emulator emulator(screenRows, screenColumns);
    const std::string bytes = renderer.render(screen, {});
    emulator.write(bytes);
    expectShowsScreen(emulator, screen);
    expectCursor(emulator, screen);
    EXPECT_LE(bytes.size(), c.mostBytes);
  }
}

TEST(RendererEconomy, ATerminalThatErasesInItsOwnColoursGetsColouredBlanksWritten) {
  std::mt19937 random(5);
  Screen screen;
  screen.setColours(0, 0);
  screen.clearScreen();
  drawPage(screen, random);
  Renderer renderer({.eraseInColour = false});
  Emulator emulator(screenRows, screenColumns);
  const std::string bytes = renderer.render(screen, {});
  emulator.write(bytes);
  expectShowsScreen(emulator, screen);
  // Every row's blanks are blue or black: none may be erased.
  for (std::string_view erase : {"\x1b[K", "X"}) EXPECT_EQ(bytes.find(erase), std::string::npos) << erase;
}

// Rows that fill the terminal's width follow one another without moves where a glyph in the last
// column waits to wrap (xterm, VT100), and with absolute moves where the terminal does not say so.
TEST(RendererEconomy, FullRowsFollowOneAnotherAtTheWrap) {
  struct Case {
    int columns;
    bool pendingWrap;
    const char* between;  // what comes between the first and the second full row
  };
  for (const auto& [columns, pendingWrap, between] :
       {Case{80, true, ""}, Case{60, true, ""}, Case{80, false, "\x1b[3H"}, Case{60, false, "\x1b[3H"}}) {
    SCOPED_TRACE(std::to_string(columns) + (pendingWrap ? " columns, pending wrap" : " columns, no pending wrap"));
    Screen screen;
    screen.setColours(7, 1);
    screen.clearScreen();
    for (int row = 2; row <= 5; ++row) {
      screen.placeCursor(row, 1, CursorShown::hidden);
      screen.printText(std::string(screenColumns, static_cast<char>('a' + row)), console::LineEnd::none);
    }
    Renderer renderer({.pendingWrap = pendingWrap});
    const std::string bytes = renderer.render(screen, {screenRows, columns});
    const std::string firstRow(static_cast<std::size_t>(columns), 'c'), secondRow(static_cast<std::size_t>(columns), 'd');
    EXPECT_NE(bytes.find(firstRow + between + secondRow), std::string::npos) << bytes;
    Emulator emulator(screenRows, columns);
    emulator.write(bytes);
    expectShowsScreen(emulator, screen, screenRows, std::min(columns, screenColumns));
  }
}

// A bar of words in colours of its own on a screen cleared in others: its row is erased in the
// bar's colours first, and only its words are written, the blanks between them crossed by moves.
TEST(RendererEconomy, ABarIsErasedInItsColoursAndOnlyItsWordsWritten) {
  Screen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  screen.setColours(0, 7);
  screen.placeCursor(25, 1);
  screen.printText(std::string(80, ' '), console::LineEnd::none);
  screen.placeCursor(25, 3);
  screen.printText("[Commands:]", console::LineEnd::none);
  screen.placeCursor(25, 30);
  screen.printText("[ESC] EXITS", console::LineEnd::none);
  Renderer renderer;
  Emulator emulator(screenRows, screenColumns);
  const std::string bytes = renderer.render(screen, {});
  EXPECT_NE(bytes.find("\x1b[K  [Commands:]\x1b[16C[ESC] EXITS"), std::string::npos) << bytes;
  emulator.write(bytes);
  expectShowsScreen(emulator, screen);
}

TEST(RendererEconomy, ErasesNeverReachBeyondTheGridOnAWiderTerminal) {
  Screen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  Renderer renderer;
  Emulator emulator(screenRows, 100);
  emulator.write(renderer.render(screen, {.rows = screenRows, .columns = 100}));
  emulator.write("\x1b[5;85Hchild");  // a child printed beside the grid
  renderer.forgetShown();
  screen.placeCursor(5, 1, console::CursorShown::hidden);
  screen.printGlyphs("short line" + std::string(70, ' '));
  emulator.write(renderer.render(screen, {.rows = screenRows, .columns = 100}));
  expectShowsScreen(emulator, screen);
  EXPECT_EQ(emulator.cell(5, 85).character, U'c');
}

// One to six texts, words or blanks, in random colours at random places, the cursor shown or not.
// Above the last row a text may run on into the row below.
void editAtRandom(Screen& screen, std::mt19937& random) {
  auto any = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int edits = any(1, 6);
  for (int edit = 0; edit < edits; ++edit) {
    screen.setColours(any(0, 31), any(0, 7));
    const int row = any(1, 25), column = any(1, 80);
    screen.placeCursor(row, column, any(0, 1) == 1 ? CursorShown::shown : CursorShown::hidden);
    const int longest = 81 - column + (row < screenRows ? screenColumns : 0);
    std::string text = any(0, 2) == 0 ? std::string(static_cast<std::size_t>(any(1, longest)), ' ')
                                       : wordsLine(random, any(1, longest));
    screen.printGlyphs(text);
  }
}

TEST(RendererEconomy, RandomChangesOneAfterAnotherAlwaysShowTheModel) {
  std::mt19937 random(1);
  struct Terminal {
    int columns;
    ColourDepth depth;
    bool pendingWrap = true;
  };
  const Terminal terminals[] = {{80, ColourDepth::ansi16},     {100, ColourDepth::ansi16},
                                {60, ColourDepth::ansi16},     {80, ColourDepth::palette256},
                                {80, ColourDepth::trueColour}, {80, ColourDepth::ansi16, false},
                                {60, ColourDepth::ansi16, false}};
  for (const auto& [columns, depth, pendingWrap] : terminals) {
    SCOPED_TRACE(std::to_string(columns) + " columns, depth " + std::to_string(static_cast<int>(depth)) +
                 (pendingWrap ? "" : ", no pending wrap"));
    Screen screen;
    screen.setColours(7, 0);
    screen.clearScreen();
    Renderer renderer({.colours = depth, .pendingWrap = pendingWrap});
    Emulator emulator(screenRows, columns);
    const TerminalSize size{screenRows, columns};
    for (int step = 0; step < 300; ++step) {
      editAtRandom(screen, random);
      emulator.write(renderer.render(screen, size));
      expectShowsScreen(emulator, screen, screenRows, std::min(columns, screenColumns), true, depth);
      if (columns >= screenColumns) expectCursor(emulator, screen);
      if (HasFailure()) return;
    }
  }
}

// --- Rendering ahead ---------------------------------------------------------------------------

// What happens between a render ahead and the render that follows it.
struct AheadCase {
  const char* name;
  // Done to the screen and to both renderers after the render ahead; returns the size to render at.
  std::function<TerminalSize(Screen&, Renderer&, Renderer&, std::mt19937&)> between;
};

const AheadCase aheadCases[] = {
    {"TheSameScreenComes", [](Screen&, Renderer&, Renderer&, std::mt19937&) { return TerminalSize{}; }},
    {"AnotherScreenComes",
     [](Screen& screen, Renderer&, Renderer&, std::mt19937& random) {
       editAtRandom(screen, random);
       return TerminalSize{};
     }},
    {"TheTerminalIsResized", [](Screen&, Renderer&, Renderer&, std::mt19937&) { return TerminalSize{screenRows, 100}; }},
    {"AChildPrintsOnTheTerminal",
     [](Screen&, Renderer& ahead, Renderer& reference, std::mt19937&) {
       ahead.forgetShown(), reference.forgetShown();
       return TerminalSize{};
     }},
    {"AChildPrintsAndTheScreenIsRenderedAheadAgain",
     [](Screen& screen, Renderer& ahead, Renderer& reference, std::mt19937& random) {
       ahead.forgetShown(), reference.forgetShown();
       Screen other = screen;
       editAtRandom(other, random);
       ahead.renderAhead(other, {});
       ahead.renderAhead(screen, {});
       return TerminalSize{};
     }},
    {"ARepaintIsAsked",
     [](Screen&, Renderer& ahead, Renderer& reference, std::mt19937&) {
       ahead.repaintAll(), reference.repaintAll();
       return TerminalSize{};
     }},
    {"TheProgramLeavesTheTerminalMeanwhile",
     [](Screen& screen, Renderer& ahead, Renderer& reference, std::mt19937&) {
       EXPECT_EQ(ahead.leave(screen, {}), reference.leave(screen, {}));
       return TerminalSize{};
     }},
    {"ManyOtherScreensAreRenderedAheadAfterIt",
     [](Screen& screen, Renderer& ahead, Renderer&, std::mt19937& random) {
       for (int other = 0; other < 10; ++other) {
         Screen next = screen;
         editAtRandom(next, random);
         ahead.renderAhead(next, {});
       }
       return TerminalSize{};
     }},
    {"AnotherRenderComesFirst",
     [](Screen& screen, Renderer& ahead, Renderer& reference, std::mt19937& random) {
       editAtRandom(screen, random);
       Screen same = screen;
       EXPECT_EQ(ahead.render(screen, {}), reference.render(same, {}));
       return TerminalSize{};
     }},
};

void PrintTo(const AheadCase& aheadCase, std::ostream* out) { *out << aheadCase.name; }

class RendererAhead : public testing::TestWithParam<AheadCase> {};

// A render ahead never changes what any render sends: beside a renderer that never renders ahead,
// every render sends the same bytes, whatever came in between. Up to three other screens that
// might have come are rendered ahead beside the one that does, before it or after it.
TEST_P(RendererAhead, SendsWhatARenderThenWouldSend) {
  std::mt19937 random(7);
  auto any = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Screen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  Renderer ahead({.colours = ColourDepth::palette256}), reference({.colours = ColourDepth::palette256});
  Screen same = screen;
  ASSERT_EQ(ahead.render(screen, {}), reference.render(same, {}));
  for (int step = 0; step < 100; ++step) {
    editAtRandom(screen, random);
    const int others = any(0, 3), comingAt = any(0, others);
    for (int rendered = 0; rendered <= others; ++rendered) {
      Screen next = screen;
      if (rendered != comingAt) editAtRandom(next, random);
      ahead.renderAhead(next, {});
    }
    const TerminalSize size = GetParam().between(screen, ahead, reference, random);
    same = screen;
    ASSERT_EQ(ahead.render(screen, size), reference.render(same, size)) << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Between, RendererAhead, testing::ValuesIn(aheadCases),
                         [](const auto& aheadCase) { return std::string(aheadCase.param.name); });

// --- Without colours (NO_COLOR) ---------------------------------------------------------------

// What stands on light grey is reverse video, a character in a bright colour bold, a blinking one
// blinks; nothing has a colour of its own.
void expectShowsWithoutColours(Emulator& emulator, const Screen& screen) {
  int mismatches = 0;
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      const auto shown = emulator.plain(row, column);
      const bool character = !isBlank(cell);
      const bool alike = emulator.cell(row, column).character == decodeUtf8(glyphUtf8(cell.character)) &&
                         shown.reverse == (((cell.attribute >> 4) & 7) == 7) &&
                         (!character || shown.bold == ((cell.attribute & 0x08) != 0)) &&
                         (!character || shown.blink == ((cell.attribute & 0x80) != 0)) &&
                         shown.foreground == testing_support::kDefaultColour &&
                         shown.background == testing_support::kDefaultColour;
      if (!alike && ++mismatches <= 5) ADD_FAILURE() << "cell " << row << "," << column;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(RendererWithoutColours, TellsAttributesApartByReverseVideoAndBoldAlone) {
  for (const ScreenCase& screenCase : screenCases) {
    SCOPED_TRACE(screenCase.name);
    Screen screen;
    screenCase.draw(screen);
    Renderer renderer({.utf8 = true, .colours = ColourDepth::none, .eraseInColour = false});
    Emulator emulator(screenRows, screenColumns);
    const std::string bytes = renderer.render(screen, {});
    emulator.write(bytes);
    expectShowsWithoutColours(emulator, screen);
    EXPECT_TRUE(testing_support::noColourAsked(bytes));
  }
}

TEST(RendererWithoutColours, ChangesOneAfterAnotherStillShowTheModel) {
  std::mt19937 random(2);
  auto any = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Screen screen;
  screen.setColours(0, 0);
  screen.clearScreen();
  Renderer renderer({.utf8 = true, .colours = ColourDepth::none, .eraseInColour = false});
  Emulator emulator(screenRows, screenColumns);
  for (int step = 0; step < 200 && !HasFailure(); ++step) {
    screen.setColours(any(0, 31), any(0, 7));
    const int column = any(1, 80);
    screen.placeCursor(any(1, 25), column);
    screen.printGlyphs(any(0, 1) == 0 ? std::string(static_cast<std::size_t>(any(1, 81 - column)), ' ')
                                      : wordsLine(random, any(1, 81 - column)));
    const std::string bytes = renderer.render(screen, {});
    emulator.write(bytes);
    expectShowsWithoutColours(emulator, screen);
    EXPECT_TRUE(testing_support::noColourAsked(bytes));
  }
}

}  // namespace
}  // namespace console
