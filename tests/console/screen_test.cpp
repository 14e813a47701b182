/*
 * Checks the Screen model without a terminal: 25 rows of 80 cells, each with a character and a
 * colour attribute, plus a cursor, a text window and change marks. Tests apply operations, then
 * read back cells, position and marks. Two rules run through them. The window starts as rows 1 to
 * 24, so row 25 stays put when text scrolls; and column 81 means that a row is full and the wrap
 * waits for the next character. Later tests cover where the program started, which can owe a
 * scroll that is made by the first operation.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_time_error.h"
#include "console/text.h"

namespace console {
namespace {

// Gives the 80 characters of the row, blanks included, as raw codes, so that box characters
// compare with literals such as "\xc9". Rows and columns count from 1, so column 35 is index 34.
std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screenColumns; ++column) text += static_cast<char>(screen.cell(row, column).character);
  return text;
}

std::string rowTrimmed(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Checks the address as well as the error number, because the address shows which operation
// refused the call. Callers then check that the refused call left the screen as it was.
void expectIllegalCall(const std::function<void()>& operation, Address where) {
  try {
    operation();
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeError& thrown) {
    EXPECT_EQ(thrown.number, error::illegalFunctionCall);
    EXPECT_EQ(thrown.address, where);
  }
}

// A screen whose rows 1 to 25 are labelled "row 1" ... "row 25", so that scrolling shows; the
// window is rows 1 to 24 again afterwards.
Screen labelledScreen() {
  Screen screen;
  screen.resetTextWindow();
  for (int row = 1; row <= screenRows; ++row) {
    screen.placeCursor(row, 1);
    // No line end may follow here: on row 25 of the whole-screen window it would scroll the labels
    // away.
    screen.printText("row " + std::to_string(row), console::LineEnd::none);
  }
  // Setting the window also moves the cursor to its first row, column 1.
  screen.setTextWindow(1, 24);
  return screen;
}

class LabelledScreen : public testing::Test {
 protected:
  void expectPosition(int row, int column) {
    EXPECT_EQ(screen.row(), row);
    EXPECT_EQ(screen.column(), column);
  }
  Screen screen = labelledScreen();
};

TEST_F(LabelledScreen, EightiethCharacterOnRow24WrapsOnlyAtTheNextCharacter) {
  screen.placeCursor(24, 1);
  screen.printText(std::string(80, 'a'), console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 1");
  EXPECT_EQ(rowText(screen, 24), std::string(80, 'a'));
  // The 80 characters fill row 24 and the cursor rests at column 81 with nothing scrolled. The "b"
  // then makes the wrap: rows 1 to 24 move up one and it lands at row 24, column 1.
  expectPosition(24, 81);
  screen.printText("b", console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 2");
  EXPECT_EQ(rowText(screen, 23), std::string(80, 'a'));
  EXPECT_EQ(rowTrimmed(screen, 24), "b");
  EXPECT_EQ(rowTrimmed(screen, 25), "row 25");
  expectPosition(24, 2);
}

TEST_F(LabelledScreen, LineEndOnRow25ScrollsRows1To24FromAnyColumn) {
  for (int column : {1, 40, 80}) {
    // The scroll below moves the labels, so each column needs a fresh screen.
    screen = labelledScreen();
    screen.placeCursor(25, column);
    // Row 25 lies below the window, so the line end scrolls the window instead and leaves the
    // cursor on the window's last row.
    screen.printText("", console::LineEnd::follows);
    EXPECT_EQ(rowTrimmed(screen, 1), "row 2") << column;
    EXPECT_EQ(rowTrimmed(screen, 23), "row 24") << column;
    EXPECT_EQ(rowTrimmed(screen, 24), "") << column;
    EXPECT_EQ(rowTrimmed(screen, 25), "row 25") << column;
    expectPosition(24, 1);
  }
}

TEST_F(LabelledScreen, CharacterAfterTheLastCellScrollsTheWindowNotRow25) {
  screen.placeCursor(25, 80);
  screen.printText("x", console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 1");
  expectPosition(25, 81);
  screen.printText("y", console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 2");
  EXPECT_EQ(rowTrimmed(screen, 24), "y");
  // The label takes 6 columns and 73 blanks follow, which puts the "x" in column 80. Row 25 keeps
  // it while the "y" goes to row 24.
  EXPECT_EQ(rowText(screen, 25), "row 25" + std::string(73, ' ') + "x");
  expectPosition(24, 2);
}

TEST_F(LabelledScreen, WholeScreenWindowScrollsRow25) {
  // Resetting makes the window rows 1 to 25, so row 25 now scrolls like the rest and its label
  // moves to row 24.
  screen.resetTextWindow();
  expectPosition(1, 1);
  screen.placeCursor(25, 10);
  screen.printText("", console::LineEnd::follows);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 2");
  EXPECT_EQ(rowTrimmed(screen, 24), "row 25");
  EXPECT_EQ(rowTrimmed(screen, 25), "");
  expectPosition(25, 1);
}

TEST_F(LabelledScreen, WindowBelowRow1) {
  screen.setTextWindow(2, 24);
  expectPosition(2, 1);
  // Row 1 above the window is refused, while row 25 below it is still allowed.
  expectIllegalCall([&] { screen.placeCursor(1, 1); }, address::placeCursor);
  screen.placeCursor(25, 3);
  expectPosition(25, 3);
  screen.setColours(7, 1);
  // Clears the marks left by the labels, so that those read below come from the clear alone.
  screen.markPresented();
  screen.clearScreen();
  expectPosition(2, 1);
  EXPECT_EQ(rowTrimmed(screen, 1), "row 1");
  EXPECT_FALSE(screen.written(1, 1));
  EXPECT_TRUE(screen.written(2, 1));
  EXPECT_TRUE(screen.clearedSincePresented());
  EXPECT_EQ(screen.cell(1, 1).attribute, 0x07);
  // Clearing goes past the window's bottom at row 24 and takes in row 25 too. The blanks get the
  // current colours: background 1 and foreground 7 give 0x17. Row 1 keeps its text and colours.
  for (int row = 2; row <= screenRows; ++row) {
    EXPECT_EQ(rowTrimmed(screen, row), "") << row;
    EXPECT_EQ(screen.cell(row, 80).attribute, 0x17) << row;
  }
}

TEST_F(LabelledScreen, LineEndsScrollOnlyTheWindow) {
  screen.setTextWindow(5, 10);
  screen.placeCursor(10, 4);
  screen.printText("z", console::LineEnd::follows);
  expectPosition(10, 1);
  EXPECT_EQ(rowTrimmed(screen, 4), "row 4");
  EXPECT_EQ(rowTrimmed(screen, 5), "row 6");
  // The "z" replaced the blank in column 4 of "row 10", and the line end then moved that row up to
  // row 9. Rows 4 and 11 lie outside the window and stay.
  EXPECT_EQ(rowTrimmed(screen, 9), "rowz10");
  EXPECT_EQ(rowTrimmed(screen, 10), "");
  EXPECT_EQ(rowTrimmed(screen, 11), "row 11");
}

TEST(ScreenColours, AttributeFromColours) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // The low four bits of the foreground and the low three of the background, shifted up by four,
  // make the attribute; a foreground of 16 or more sets the top bit. So 30 on 0 is 0x80 + 0x0e =
  // 0x8e, and background 9 counts as 1.
  for (auto [foreground, background, attribute] :
       {Case{7, 0, 0x07}, Case{30, 0, 0x8e}, Case{7, 9, 0x17}, Case{31, 15, 0xff}, Case{16, 8, 0x80}, Case{15, 4, 0x4f}}) {
    Screen screen;
    screen.setColours(foreground, background);
    EXPECT_EQ(screen.attribute(), attribute) << foreground << "," << background;
    // The colours read back as they were given, 9 and not 1, although the attribute drops that
    // bit.
    EXPECT_EQ(screen.foreground(), foreground);
    EXPECT_EQ(screen.background(), background);
  }
}

TEST(ScreenColours, OutOfRangeIsAnIllegalCall) {
  // Foregrounds run from 0 to 31 and backgrounds from 0 to 15. A refused pair must leave the
  // starting attribute in place.
  for (auto [foreground, background] : {std::pair{32, 0}, std::pair{0, 16}, std::pair{-1, 0}, std::pair{0, -1}}) {
    Screen screen;
    expectIllegalCall([&] { screen.setColours(foreground, background); }, address::setColours);
    EXPECT_EQ(screen.attribute(), 0x07);
  }
}

TEST(ScreenColours, PrintedTextKeepsItsColoursScrolledLinesTakeTheNewOnes) {
  Screen screen;
  screen.placeCursor(24, 1);
  screen.printText("old", console::LineEnd::none);
  screen.setColours(30, 0);
  screen.printText("new", console::LineEnd::follows);
  EXPECT_EQ(screen.cell(23, 1).attribute, 0x07);
  EXPECT_EQ(screen.cell(23, 4).attribute, 0x8e);
  // The first line is on row 23 by now. The next line end moves it to row 22 with its own colours
  // and fills the fresh row 24 with the new attribute; row 25 takes no part.
  screen.setColours(7, 9);
  screen.printText("", console::LineEnd::follows);
  EXPECT_EQ(screen.cell(24, 1).attribute, 0x17);
  EXPECT_EQ(screen.cell(24, 80).attribute, 0x17);
  EXPECT_EQ(screen.cell(22, 1).attribute, 0x07);
  EXPECT_EQ(screen.cell(25, 1).attribute, 0x07);
}

TEST(ScreenCursor, PlacingChecksRowThenColumn) {
  struct Case {
    std::optional<int> row, column;
  };
  // An empty optional stands for a part left out, so the last two cases fail on the one part
  // given. The request to show the cursor must not take effect when the position is refused.
  for (auto [row, column] : {Case{0, 1}, Case{26, 1}, Case{1, 0}, Case{1, 81}, Case{-3, std::nullopt},
                             Case{std::nullopt, 81}}) {
    Screen screen;
    expectIllegalCall([&] { screen.placeCursor(row, column, console::CursorShown::shown); }, address::placeCursor);
    EXPECT_FALSE(screen.cursorShown());
    EXPECT_EQ(screen.row(), 1);
  }
}

TEST(ScreenCursor, PartsLeftOutKeepTheirValues) {
  Screen screen;
  screen.placeCursor(5, 9);
  screen.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
  EXPECT_TRUE(screen.cursorShown());
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 9);
  // Leaving out the third argument keeps the cursor visible or hidden as it was.
  screen.placeCursor(7, 2);
  EXPECT_TRUE(screen.cursorShown());
  screen.placeCursor(std::nullopt, 40);
  EXPECT_EQ(screen.row(), 7);
  EXPECT_EQ(screen.column(), 40);
  screen.placeCursor(12, std::nullopt, console::CursorShown::hidden);
  EXPECT_EQ(screen.column(), 40);
  EXPECT_FALSE(screen.cursorShown());
}

TEST(ScreenWindow, ImpossibleWindowsAreIllegalCalls) {
  // A window needs 1 <= top <= bottom <= 25. A refused one leaves the starting window of rows 1 to
  // 24.
  for (auto [top, bottom] : {std::pair{0, 10}, std::pair{10, 9}, std::pair{1, 26}, std::pair{26, 26}}) {
    Screen screen;
    expectIllegalCall([&] { screen.setTextWindow(top, bottom); }, address::setTextWindow);
    EXPECT_EQ(screen.windowTop(), 1);
    EXPECT_EQ(screen.windowBottom(), 24);
  }
  Screen screen;
  screen.placeCursor(4, 4);
  // One row is enough for a window, even row 25, and the cursor moves to its start from row 4,
  // column 4.
  screen.setTextWindow(25, 25);
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
}

// Column 81 stands for a full row whose wrap is still to come.
struct TabCase {
  int column;
  int blanksWritten;
  int row, columnAfter;
};

TEST(ScreenControlCodes, TabPrintsBlanksToTheNextStop) {
  // Stops are at columns 9, 17 and so on. From 12 the tab writes 5 blanks to reach 17; from 75 it
  // writes 6 and stops at 81. From 81 it wraps first, then writes 8 blanks on row 4 and ends at
  // column 9.
  for (auto [column, written, rowAfter, columnAfter] :
       {TabCase{1, 8, 3, 9}, TabCase{9, 8, 3, 17}, TabCase{12, 5, 3, 17}, TabCase{75, 6, 3, 81}, TabCase{80, 1, 3, 81},
        TabCase{81, 8, 4, 9}}) {
    Screen screen;
    screen.placeCursor(3, std::min(column, 80));
    // The cursor cannot be placed at column 81, so a character printed in column 80 brings it
    // there.
    if (column == 81) screen.printText("x", console::LineEnd::none);
    // Set after the "x", so that attribute 0x70 marks the blanks of the tab and nothing else; they
    // are counted on both rows it can reach.
    screen.setColours(0, 7);
    screen.printText("\t", console::LineEnd::none);
    EXPECT_EQ(screen.row(), rowAfter) << column;
    EXPECT_EQ(screen.column(), columnAfter) << column;
    int blanks = 0;
    for (int row = 3; row <= 4; ++row) {
      for (int c = 1; c <= 80; ++c) blanks += screen.cell(row, c).attribute == 0x70;
    }
    EXPECT_EQ(blanks, written) << column;
  }
}

// A control code, the position it is printed at and the position expected after it; column 81
// again means a full row.
struct MoveCase {
  char code;
  int row, column;
  int rowAfter, columnAfter;
};

// With the window rows 5 to 20.
TEST(ScreenControlCodes, MovesStayInsideTheWindow) {
  // Code 28 goes from the end of row 10 to row 11, column 1, and 29 from its start to row 9,
  // column 80. At the window's edge, and on row 25 outside it, such moves stay where they are.
  // Codes 10 and 13 act as line ends, and from row 25 they lead to row 20, the window's last.
  for (auto [code, row, column, rowAfter, columnAfter] :
       {MoveCase{11, 10, 30, 5, 1},  MoveCase{28, 10, 30, 10, 31}, MoveCase{28, 10, 80, 11, 1},
        MoveCase{28, 20, 80, 20, 80}, MoveCase{28, 25, 80, 25, 80}, MoveCase{28, 10, 81, 11, 1},
        MoveCase{29, 10, 30, 10, 29}, MoveCase{29, 10, 1, 9, 80},   MoveCase{29, 5, 1, 5, 1},
        MoveCase{29, 25, 1, 25, 1},   MoveCase{29, 10, 81, 10, 80}, MoveCase{30, 10, 30, 9, 30},
        MoveCase{30, 5, 30, 5, 30},   MoveCase{30, 25, 30, 25, 30}, MoveCase{31, 10, 30, 11, 30},
        MoveCase{31, 20, 30, 20, 30}, MoveCase{31, 25, 30, 25, 30}, MoveCase{10, 10, 30, 11, 1},
        MoveCase{13, 10, 30, 11, 1},  MoveCase{13, 20, 30, 20, 1},  MoveCase{10, 25, 30, 20, 1},
        MoveCase{7, 10, 30, 10, 30}}) {
    Screen screen;
    screen.setTextWindow(5, 20);
    screen.placeCursor(row, std::min(column, 80));
    if (column == 81) screen.printText("x", console::LineEnd::none);
    // Forgets the mark left by the "x", so that a mark found later was made by the code under
    // test.
    screen.markPresented();
    screen.printText(std::string(1, code), console::LineEnd::none);
    EXPECT_EQ(screen.row(), rowAfter) << int(code) << " from " << row << "," << column;
    EXPECT_EQ(screen.column(), columnAfter) << int(code) << " from " << row << "," << column;
    // A scroll rewrites the window from its top row down, so a mark at row 5, column 1 shows that
    // one took place. Only line ends from the last window row or from row 25 cause it; cursor
    // moves do not.
    bool scrolled = (code == 10 || code == 13) && (row == 20 || row == 25);
    EXPECT_EQ(screen.written(5, 1), scrolled) << int(code);
  }
}

TEST(ScreenControlCodes, BellRingsAndWritesNothing) {
  Screen screen;
  screen.printText("a\a\ab", console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "ab");
  // Taking the bells gives their count and sets it back to zero, so the second call finds none.
  EXPECT_EQ(screen.takeBells(), 2);
  EXPECT_EQ(screen.takeBells(), 0);
}

TEST(ScreenControlCodes, FormFeedClearsLikeClearScreen) {
  Screen screen;
  screen.placeCursor(1, 1);
  screen.printText("top", console::LineEnd::none);
  screen.setTextWindow(2, 10);
  screen.placeCursor(25, 1);
  screen.printText("bottom", console::LineEnd::none);
  screen.placeCursor(5, 1);
  // The form feed acts in the middle of the text: "middle" is wiped with row 25, and the "X"
  // starts at the window's top, row 2. Row 1 above the window keeps its text.
  screen.printText("middle\fX", console::LineEnd::none);
  EXPECT_EQ(rowTrimmed(screen, 1), "top");
  EXPECT_EQ(rowTrimmed(screen, 2), "X");
  EXPECT_EQ(rowTrimmed(screen, 5), "");
  EXPECT_EQ(rowTrimmed(screen, 25), "");
  EXPECT_TRUE(screen.clearedSincePresented());
}

TEST(ScreenControlCodes, OtherCodesAreGlyphs) {
  Screen screen;
  // Built from a list of characters because a string made from a literal would stop at the zero
  // code. These codes take one cell each and have no other effect.
  const std::string glyphs{'\0', 1, 6, 8, 14, 27, '\x7f', '\xff'};
  screen.printText(glyphs, console::LineEnd::none);
  EXPECT_EQ(rowText(screen, 1).substr(0, glyphs.size()), glyphs);
  EXPECT_EQ(screen.column(), static_cast<int>(glyphs.size()) + 1);
}

TEST(ScreenGlyphs, ControlCodesAreWrittenAndWrapStillApplies) {
  Screen screen;
  screen.placeCursor(2, 78);
  // Three codes fill columns 78 to 80 of row 2, and the other two wrap to row 3. None of them acts
  // as a control code here, so no bell is counted and nothing is cleared.
  screen.printGlyphs("\t\n\a\r\f");
  EXPECT_EQ(rowText(screen, 2).substr(77), "\t\n\a");
  EXPECT_EQ(rowTrimmed(screen, 3), "\r\f");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 3);
  EXPECT_EQ(screen.takeBells(), 0);
  EXPECT_FALSE(screen.clearedSincePresented());
}

TEST(ScreenCentred, ColumnByLength) {
  struct Case {
    int length, column;
  };
  // The column is 40 less half the length, with halves rounded to the even number: 15 gives 7.5,
  // rounded to 8, so 32; 17 gives 8.5, also rounded to 8, so 32 again. The longest text that fits,
  // 78, starts at column 1.
  for (auto [length, column] : {Case{0, 40}, Case{1, 40}, Case{3, 38}, Case{15, 32}, Case{16, 32}, Case{17, 32},
                                Case{19, 30}, Case{41, 20}, Case{44, 18}, Case{45, 18}, Case{54, 13}, Case{61, 10},
                                Case{63, 8}, Case{77, 2}, Case{78, 1}}) {
    Screen screen;
    // Shown first, because printing centred text is expected to hide the cursor.
    screen.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
    screen.printCentred(12, std::string(length, '*'));
    EXPECT_EQ(rowText(screen, 12).find('*'), length ? std::size_t(column - 1) : std::string::npos) << length;
    EXPECT_EQ(screen.row(), 12);
    EXPECT_EQ(screen.column(), column + length) << length;
    EXPECT_FALSE(screen.cursorShown());
  }
}

TEST(ScreenCentred, TooLongOrBadRowIsAnIllegalCall) {
  Screen screen;
  // A length of 79 would start at 40 - 40 = column 0, so placing the cursor refuses it before
  // anything is printed.
  expectIllegalCall([&] { screen.printCentred(1, std::string(79, '*')); }, address::placeCursor);
  expectIllegalCall([&] { screen.printCentred(0, "x"); }, address::placeCursor);
  EXPECT_EQ(rowTrimmed(screen, 1), "");
}

TEST(ScreenFrame, MenuFrame) {
  Screen screen;
  screen.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
  // The arguments are left, right, top and bottom. The bars have 70 - 10 - 1 = 59 characters, and
  // 9 blanks stand before column 10.
  screen.drawFrame(10, 70, 2, 15);
  const std::string bar(59, '\xcd');
  EXPECT_EQ(rowTrimmed(screen, 2), std::string(9, ' ') + "\xc9" + bar + "\xbb");
  EXPECT_EQ(rowTrimmed(screen, 15), std::string(9, ' ') + "\xc8" + bar + "\xbc");
  for (int row = 3; row <= 14; ++row) {
    EXPECT_EQ(rowTrimmed(screen, row), std::string(9, ' ') + "\xba" + std::string(59, ' ') + "\xba") << row;
  }
  EXPECT_EQ(rowTrimmed(screen, 1), "");
  EXPECT_EQ(rowTrimmed(screen, 16), "");
  EXPECT_EQ(screen.row(), 15);
  // The cursor ends on the bottom right corner itself, not after it, and stays visible.
  EXPECT_EQ(screen.column(), 70);
  EXPECT_TRUE(screen.cursorShown());
}

// Only the border is written, so a frame can be drawn around text that is already there.
TEST(ScreenFrame, InsideIsLeftAlone) {
  Screen screen;
  screen.placeCursor(17, 35);
  screen.printText("inside", console::LineEnd::none);
  screen.drawFrame(30, 50, 14, 21);
  EXPECT_EQ(rowText(screen, 17).substr(34, 6), "inside");
  EXPECT_EQ(screen.row(), 21);
  EXPECT_EQ(screen.column(), 50);
}

// With neighbouring columns there is no room for bars, and with neighbouring rows none for sides;
// the corners must still meet.
TEST(ScreenFrame, NarrowAndFlatFrames) {
  Screen narrow;
  narrow.drawFrame(5, 6, 3, 6);
  EXPECT_EQ(rowTrimmed(narrow, 3), "    \xc9\xbb");
  EXPECT_EQ(rowTrimmed(narrow, 4), "    \xba\xba");
  EXPECT_EQ(rowTrimmed(narrow, 6), "    \xc8\xbc");
  Screen flat;
  flat.drawFrame(5, 9, 3, 4);
  EXPECT_EQ(rowTrimmed(flat, 3), "    \xc9\xcd\xcd\xcd\xbb");
  EXPECT_EQ(rowTrimmed(flat, 4), "    \xc8\xcd\xcd\xcd\xbc");
  EXPECT_EQ(rowTrimmed(flat, 5), "");
}

TEST(ScreenFrame, BottomOnTheWindowsLastRowScrollsTheCorners) {
  Screen screen;
  screen.drawFrame(1, 10, 20, 24);
  // The line ends after both bottom corners scrolled the window: the top corners moved up two
  // rows, the bottom ones were lost, and the bottom bar stands alone.
  EXPECT_EQ(screen.cell(18, 1).character, 201);
  EXPECT_EQ(screen.cell(18, 10).character, 187);
  // The sides are drawn after the corners, on rows 21 to 23 of the scrolled screen, and so cover
  // the bottom corners that had moved up there.
  EXPECT_EQ(screen.cell(23, 1).character, 186);
  EXPECT_EQ(screen.cell(24, 1).character, ' ');
  EXPECT_EQ(screen.cell(24, 2).character, 205);
}

TEST(ScreenStart, Row25IsTakenAsRow24AndScrollsAtTheFirstOperation) {
  Screen screen;
  // A start on row 25 counts as row 24 with one scroll still owed. The scroll waits for the first
  // operation, so the screen is untouched until then.
  screen.startAt(25, 7);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 7);
  EXPECT_FALSE(screen.touched());
  screen.setColours(14, 1);
  EXPECT_TRUE(screen.written(1, 1));
  EXPECT_TRUE(screen.written(24, 80));
  EXPECT_FALSE(screen.written(25, 1));
  // The owed scroll comes before the new colours take hold, so its blank row has the old
  // attribute. Printing the "x" must not scroll a second time.
  EXPECT_EQ(screen.cell(24, 1).attribute, 0x07);
  screen.printText("x", console::LineEnd::none);
  EXPECT_EQ(screen.cell(24, 7).character, 'x');
  EXPECT_EQ(screen.cell(23, 1).attribute, 0x07);
}

TEST(ScreenStart, OtherRowsStayPut) {
  Screen screen;
  screen.startAt(10, 3);
  // A start on row 10 owes no scroll, so a change of colours leaves the cells unmarked.
  screen.setColours(14, 1);
  EXPECT_FALSE(screen.written(1, 1));
  EXPECT_FALSE(screen.touched());
  screen.printText("x", console::LineEnd::none);
  EXPECT_EQ(screen.cell(10, 3).character, 'x');
}

// Where the program started is asked only when an operation needs it, and the screen is then
// the one that an immediate start on row 25 gives; a clear, after colours at most, never asks.
struct AskedStart {
  const char* name;
  std::function<void(Screen&)> operations;
  // How often the start position should be asked for, the final settling included.
  int asks;
};

// A clear wipes whatever an owed scroll would have moved, so that case needs no position. Colours
// alone count one, which may come as late as the settling. Several operations in a row still ask
// once.
const AskedStart askedStarts[] = {
    {"ColoursThenClear", [](Screen& s) { s.setColours(14, 1); s.clearScreen(); s.printText("x", console::LineEnd::none); }, 0},
    {"Text", [](Screen& s) { s.printText("x", console::LineEnd::none); }, 1},
    {"ColoursThenText", [](Screen& s) { s.setColours(14, 1); s.setColours(15, 4); s.printText("x", console::LineEnd::none); }, 1},
    {"ColoursOnly", [](Screen& s) { s.setColours(14, 1); }, 1},
    {"Cursor", [](Screen& s) { s.placeCursor(3, 4); }, 1},
    {"TextWindow", [](Screen& s) { s.setTextWindow(5, 10); }, 1},
};

class ScreenStartWhereAsked : public ::testing::TestWithParam<AskedStart> {};

TEST_P(ScreenStartWhereAsked, AsksOnlyWhenNeededAndShowsWhatAStartThereShows) {
  // Both screens get the same operations and the same start at row 25, column 7; one learns it
  // through the callback, the other at once.
  Screen asked, immediate;
  int asks = 0;
  asked.startWhereAsked([&asks] {
    ++asks;
    return std::pair{25, 7};
  });
  immediate.startAt(25, 7);
  GetParam().operations(asked);
  GetParam().operations(immediate);
  asked.settleStart();  // as before the screen is shown
  EXPECT_EQ(asks, GetParam().asks);
  for (int row = 1; row <= console::screenRows; ++row) {
    for (int column = 1; column <= console::screenColumns; ++column) {
      // Compares the 2000 cells and their marks. ASSERT stops at the first difference rather than
      // reporting one for each cell.
      ASSERT_EQ(asked.cell(row, column), immediate.cell(row, column)) << row << "," << column;
      ASSERT_EQ(asked.written(row, column), immediate.written(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(std::pair(asked.row(), asked.column()), std::pair(immediate.row(), immediate.column()));
  EXPECT_EQ(asked.touched(), immediate.touched());
  EXPECT_EQ(asked.attribute(), immediate.attribute());
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(FirstOperations, ScreenStartWhereAsked, ::testing::ValuesIn(askedStarts),
                         [](const ::testing::TestParamInfo<AskedStart>& start) { return std::string(start.param.name); });

TEST(ScreenAfterChild, PositionAndLineEndBelowTheWindow) {
  Screen screen;
  screen.moveAfterChild(10, 5);
  EXPECT_EQ(screen.row(), 10);
  EXPECT_EQ(screen.column(), 5);
  EXPECT_FALSE(screen.touched());
  // Unlike a program start on row 25, this scrolls at once and sets the column to 1: the mark on
  // row 1 is there without a further operation.
  screen.moveAfterChild(25, 7);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_TRUE(screen.written(1, 1));
}

TEST(ScreenChanges, WritesAreMarkedUntilPresented) {
  Screen screen;
  EXPECT_FALSE(screen.touched());
  screen.printText(" ", console::LineEnd::none);
  EXPECT_TRUE(screen.touched());
  EXPECT_TRUE(screen.written(1, 1)) << "a blank over a blank still counts as written";
  EXPECT_FALSE(screen.written(1, 2));
  screen.markPresented();
  EXPECT_FALSE(screen.written(1, 1));
  // Presenting clears the marks of the cells, but the screen still counts as touched.
  EXPECT_TRUE(screen.touched());
  screen.placeCursor(3, 3);
  screen.setColours(2, 0);
  // Moving the cursor or changing colours writes no cell. The clear below marks the screen as far
  // as row 25, column 80, and is noted on its own until the next present.
  EXPECT_FALSE(screen.written(3, 3));
  screen.clearScreen();
  EXPECT_TRUE(screen.clearedSincePresented());
  EXPECT_TRUE(screen.written(25, 80));
  screen.markPresented();
  EXPECT_FALSE(screen.clearedSincePresented());
  EXPECT_FALSE(screen.written(25, 80));
}

}  // namespace
}  // namespace console
