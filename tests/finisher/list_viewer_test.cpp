// The list viewer against the in-memory console: its key table, what each page shows, the bars,
// and the way back to the menu.
#include <gtest/gtest.h>

#include <fstream>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/program.h"
#include "finisher/finisher.h"
#include "finisher/list_viewer.h"
#include "tests/support/screen_picture.h"
#include "harness/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using console::Screen;
using console::Text;

using console::keyText;
using console::PcKey;
const Text esc(1, console::escKey), enter(1, console::enterKey);
const Text up = keyText(PcKey::up), down = keyText(PcKey::down), right = keyText(PcKey::right), left = keyText(PcKey::left);
const Text pageUp = keyText(PcKey::pageUp), pageDown = keyText(PcKey::pageDown), home = keyText(PcKey::home);
const Text end = keyText(PcKey::end), f1 = keyText(PcKey::f1), insert = keyText(PcKey::insert);

constexpr std::uint8_t barAttribute = 0x70;   // 0 on 7
constexpr std::uint8_t pageAttribute = 0x17;  // 7 on 1

// Keeps a copy of the screen at every present that wrote a page row: one copy per drawing of the
// page, so a key that only waits adds none. With keys in `keyAtEveryOtherRead`, it hands over one
// of them at every other read however little time has passed, so that they come while the viewer
// is still busy between keys.
class DrawRecordingTerminal : public console::MemoryTerminal {
 public:
  std::vector<Screen> pageDraws;
  std::function<void()> afterFirstDraw;
  std::deque<Text> keyAtEveryOtherRead;

  void present(Screen& screen) override {
    if (pageWritten(screen)) {
      pageDraws.push_back(screen);
      if (pageDraws.size() == 1 && afterFirstDraw) afterFirstDraw();
    }
    MemoryTerminal::present(screen);
  }

  console::KeyInput readKeys(std::chrono::milliseconds wait) override {
    if (keyAtEveryOtherRead.empty()) return MemoryTerminal::readKeys(wait);
    console::KeyInput input;
    if (++reads_ % 2 == 0) {
      input.keys.push_back(keyAtEveryOtherRead.front());
      keyAtEveryOtherRead.pop_front();
    }
    return input;
  }

 private:
  int reads_ = 0;

  static bool pageWritten(const Screen& screen) {
    for (int row = 2; row <= 24; ++row)
      for (int column = 1; column <= 80; ++column)
        if (screen.written(row, column)) return true;
    return false;
  }
};

// The row's characters as bytes, without trailing blanks.
std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text.push_back(static_cast<char>(screen.cell(row, column).character));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// "line 1" to "line n", each ended by CR LF.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The number of the line on the first page row of a drawing ("line 17" gives 17), 0 when blank.
int topLineOf(const Screen& screen) {
  const std::string row = rowText(screen, 2);
  return row.empty() ? 0 : std::stoi(row.substr(5));
}

class ListViewer : public ::testing::Test {
 protected:
  ListViewer() { platform.cwd = dir.path().string(); }

  // Views the file with these keys, then Esc unless told otherwise. Each key arrives only after
  // the viewer has waited for it, so every drawing is presented on its own.
  void view(std::vector<Text> keys, const Text& fileName = "pennet.lst", bool thenEsc = true) {
    if (thenEsc) keys.push_back(esc);
    for (std::size_t i = 0; i < keys.size(); ++i) terminal.typeAt(100ms * static_cast<long>(i + 1), keys[i]);
    exitCode = console::runProgram("PENNET", terminal, platform, [&](console::Services& services) {
      services.screenAndKeyboard.setColours(0, 0);
      currentDirectory = services.system.currentDirectory();
      finisher::viewListFile(services, fileName);
      fileStillOpen = services.files.isOpen(finisher::listFileNumber);
    });
  }

  std::vector<int> topLinesDrawn() const {
    std::vector<int> tops;
    for (const Screen& screen : terminal.pageDraws) tops.push_back(topLineOf(screen));
    return tops;
  }

  const Screen& lastDraw() const { return terminal.pageDraws.back(); }

  testing_support::TempDir dir;
  console::MemoryPlatform platform;
  DrawRecordingTerminal terminal;
  int exitCode = -1;
  bool fileStillOpen = true;
  Text currentDirectory;
};

struct KeyCase {
  const char* name;
  int lines;
  std::vector<Text> keys;
  std::vector<int> topLinesDrawn;  // the first drawing and one entry per key that draws
};

class ListViewerKeys : public ListViewer, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListViewerKeys, MovesThroughTheFileAsTheKeyTableSays) {
  const KeyCase& c = GetParam();
  dir.write("pennet.lst", numberedLines(c.lines));
  view(c.keys);
  EXPECT_EQ(exitCode, 0) << terminal.report();
  EXPECT_EQ(topLinesDrawn(), c.topLinesDrawn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListViewerKeys,
    ::testing::Values(
        KeyCase{"TenLinesDownAndEndDrawNothing", 10, {down, end}, {1}},
        KeyCase{"TenLinesPgDnDrawsTheSamePage", 10, {pageDown}, {1, 1}},
        KeyCase{"TwentyThreeLinesDownChangesNothing", 23, {down}, {1}},
        KeyCase{"TwentyFourLinesOneDownThenNoMore", 24, {down, down, end, home}, {1, 2, 2, 1}},
        KeyCase{"TwentyFourLinesPgUpReturnsToTheTop", 24, {down, pageUp}, {1, 2, 1}},
        KeyCase{"HundredLinesPgDnToThePartialPageAndBack", 100,
                {pageDown, pageDown, pageDown, pageDown, pageDown}, {1, 24, 47, 70, 93, 78}},
        KeyCase{"HundredLinesEndThenPgUp", 100, {end, pageUp}, {1, 78, 55}},
        KeyCase{"HundredLinesUpAtTheTopDrawsNothing", 100, {up}, {1}},
        KeyCase{"HundredLinesPgUpAndHomeAtTheTopDrawAgain", 100, {pageUp, home}, {1, 1, 1}},
        KeyCase{"HundredLinesDownUpHome", 100, {down, down, up, home}, {1, 2, 3, 2, 1}},
        KeyCase{"HundredLinesPgDnFromWhereDownLeftIt", 100, {down, pageDown, up, pageDown}, {1, 2, 25, 24, 47}},
        KeyCase{"HundredLinesPgDnPgUpPgDn", 100, {pageDown, pageUp, pageDown}, {1, 24, 1, 24}},
        KeyCase{"HundredLinesEveryMovingKeyInTurn", 100,
                {pageDown, down, pageUp, up, home, end, pageUp, up, down, home, end, end},
                {1, 24, 25, 2, 1, 1, 78, 55, 54, 55, 1, 78, 78}},
        KeyCase{"LeftAtTheFirstColumnDrawsNothing", 100, {left}, {1}},
        KeyCase{"EnterDrawsTheSamePage", 100, {enter}, {1, 1}},
        KeyCase{"LettersAndFunctionKeysDoNothing", 100, {"a", "Q", f1, insert}, {1}},
        KeyCase{"FortyEightLinesPagedPastWhatTheFirstPageIndexed", 48, {pageDown, pageDown, pageDown}, {1, 24, 47, 26}},
        KeyCase{"ThirtyLinesDownStopsAtTheLastFullPage", 30, std::vector<Text>(9, down), {1, 2, 3, 4, 5, 6, 7, 8}},
        KeyCase{"LargestFileEndShowsItsLastLine", 16384, {end, down, pageDown}, {1, 16362, 16362}},
        KeyCase{"EmptyFileStaysAtTheTop", 0, {down, end, up, left, pageDown, home}, {0, 0, 0}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ListViewer, PartialLastPageIsBlankBelowTheLastLine) {
  dir.write("pennet.lst", numberedLines(100));
  view({pageDown, pageDown, pageDown, pageDown});
  ASSERT_EQ(topLineOf(lastDraw()), 93);
  for (int row = 2; row <= 24; ++row) {
    const int line = 93 + row - 2;
    EXPECT_EQ(rowText(lastDraw(), row), line <= 100 ? "line " + std::to_string(line) : "") << "row " << row;
  }
}

TEST_F(ListViewer, FileBeyondTheTableShowsItsFirstLinesOnly) {
  dir.write("pennet.lst", numberedLines(16400));
  view({end, pageDown});
  EXPECT_EQ(topLinesDrawn(), (std::vector<int>{1, 16362, 16362}));
  EXPECT_EQ(rowText(lastDraw(), 24), "line 16384");
}

// The rest of the file is read once the first page is out, while the viewer waits for a key: lines
// that are added after the first drawing are found by End.
TEST_F(ListViewer, FirstPageIsOutBeforeTheRestOfTheFileIsRead) {
  dir.write("pennet.lst", numberedLines(100));
  terminal.afterFirstDraw = [&] {
    std::ofstream(dir.file("pennet.lst"), std::ios::binary | std::ios::app) << numberedLines(200).substr(numberedLines(100).size());
  };
  view({end});
  EXPECT_EQ(topLinesDrawn(), (std::vector<int>{1, 178}));
}

// Keys that come while the lines ahead are being indexed move between pages that the index has and
// has not reached yet, and End still finds the true last line.
TEST_F(ListViewer, KeysDuringIndexingAheadFindTheirLines) {
  std::string text;
  for (int i = 1; i <= 16400; ++i) text += "line " + std::to_string(i) + std::string(100, ' ') + "+\n";
  dir.write("pennet.lst", text);
  terminal.keyAtEveryOtherRead = {pageDown, pageDown, end, up, pageDown, home, end, esc};
  view({}, "pennet.lst", false);
  EXPECT_EQ(exitCode, 0) << terminal.report();
  EXPECT_EQ(topLinesDrawn(), (std::vector<int>{1, 24, 47, 16362, 16361, 16384, 1, 16362}));
  EXPECT_EQ(rowText(lastDraw(), 24).substr(0, 10), "line 16384");
}

TEST_F(ListViewer, RowsBeginAtTheTrueLineStartsWhateverTheLineEnds) {
  // Lone CRs, lone LFs and zero bytes change a line's length in bytes; every row must still begin
  // at the start of its own line.
  const char* const lineEnds[] = {"\r", "\n", "\r\n"};
  std::string file;
  for (int i = 1; i <= 30; ++i) {
    file += "line " + std::to_string(i);
    if (i % 4 == 0) file += std::string(3, '\0') + "!";
    file += lineEnds[i % 3];
  }
  dir.write("pennet.lst", file);
  view({end});
  ASSERT_EQ(topLineOf(lastDraw()), 8);
  for (int row = 2; row <= 24; ++row) {
    const int line = 8 + row - 2;
    EXPECT_EQ(rowText(lastDraw(), row), "line " + std::to_string(line) + (line % 4 == 0 ? "!" : "")) << "row " << row;
  }
}

TEST_F(ListViewer, TabsAndControlCodesStayInTheirRow) {
  const std::string controls = "x\x0c\x0b\x1b[2J\x07\x1c\x1d\x1e\x1f\x08y";
  dir.write("pennet.lst", "a\tb\r\n" + std::string(77, 'c') + "\tZ\r\n" + controls + "\r\nafter\r\n");
  view({});
  const Screen& page = lastDraw();
  EXPECT_EQ(rowText(page, 2), "a       b");
  EXPECT_EQ(rowText(page, 3), std::string(77, 'c'));
  EXPECT_EQ(rowText(page, 4), controls);
  EXPECT_EQ(rowText(page, 5), "after");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(page.cell(4, column).attribute, pageAttribute);
  EXPECT_EQ(terminal.bells(), 0);
}

struct CharsetCase {
  const char* name;
  std::string file;
  std::vector<Text> keys;
  std::vector<std::string> rows;  // rows 2 on of the last drawing, as cells
};

class ListViewerCharsets : public ListViewer, public ::testing::WithParamInterface<CharsetCase> {};

// A file that is UTF-8 text shows its characters, one cell each; every other file (code page 437
// art, Latin-1, UTF-8 mixed with other bytes) shows its bytes, each as its own cell.
TEST_P(ListViewerCharsets, ShowUtf8TextAsItsCharactersAndAnyOtherFileByteForByte) {
  const CharsetCase& c = GetParam();
  dir.write("pennet.lst", c.file);
  view(c.keys);
  ASSERT_FALSE(terminal.pageDraws.empty()) << terminal.report();
  for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rowText(lastDraw(), 2 + static_cast<int>(i)), c.rows[i]) << i;
}

const std::string cafe = "Caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve";
std::string ninetyE() {
  std::string text;
  for (int i = 0; i < 90; ++i) text += "\xc3\xa9";
  return text + "|";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListViewerCharsets,
    ::testing::Values(
        CharsetCase{"Utf8", cafe + "\r\n", {}, {"Caf\x82 ? na\x8bve"}},
        CharsetCase{"Utf8MovedSidewaysByCharacters", cafe + "\r\n", {right, right, right}, {"\x82 ? na\x8bve"}},
        CharsetCase{"Utf8RowCutAtEightyCharacters", ninetyE() + "\r\n", {}, {std::string(80, '\x82')}},
        CharsetCase{"Utf8FarRight", ninetyE() + "\r\n", std::vector<Text>(20, right), {std::string(70, '\x82') + "|"}},
        CharsetCase{"Utf8PicturesOfControlCodesAndATab", "\xe2\x97\x8b\t\xe2\x98\xba\r\n", {}, {"\x09       \x01"}},
        CharsetCase{"Utf8WithAByteOrderMark", "\xef\xbb\xbf\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n", {}, {"\xda\xc4\xbf"}},
        CharsetCase{"Cp437Art", "\xc9\xcd\xcd\xbb\r\n\xba\x82\x94\xba\r\n\xc8\xcd\xcd\xbc\r\n", {},
                    {"\xc9\xcd\xcd\xbb", "\xba\x82\x94\xba", "\xc8\xcd\xcd\xbc"}},
        CharsetCase{"Cp437ArtMovedSideways", "\xb0\xb1\xb2\xdb\r\n", {right}, {"\xb1\xb2\xdb"}},
        CharsetCase{"Latin1", "Caf\xe9 na\xefve\r\n", {}, {"Caf\xe9 na\xefve"}},
        CharsetCase{"Utf8BesideALatin1Line", "Caf\xc3\xa9\r\nna\xefve\r\n", {}, {"Caf\xc3\xa9", "na\xefve"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The charset is the whole file's: a stray byte on a later page keeps the first page byte for byte.
TEST_F(ListViewer, CharsetIsDecidedOnceForTheWholeFile) {
  dir.write("pennet.lst", "Caf\xc3\xa9\r\n" + numberedLines(40) + "na\xefve\r\n");
  view({pageDown, pageUp});
  ASSERT_EQ(terminal.pageDraws.size(), 3u);
  EXPECT_EQ(rowText(terminal.pageDraws[0], 2), "Caf\xc3\xa9");
  EXPECT_EQ(rowText(terminal.pageDraws[2], 2), "Caf\xc3\xa9");
}

TEST_F(ListViewer, ColumnOffsetShiftsEveryLine) {
  std::string hundred, hundredTwenty;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('A' + i % 26));
  for (int i = 0; i < 120; ++i) hundredTwenty.push_back(static_cast<char>('a' + i % 26));
  dir.write("pennet.lst", hundred + "\r\n" + hundredTwenty + "\r\n");

  view({right, left});
  ASSERT_EQ(terminal.pageDraws.size(), 3u);
  EXPECT_EQ(rowText(terminal.pageDraws[0], 3), hundredTwenty.substr(0, 80));
  EXPECT_EQ(rowText(terminal.pageDraws[1], 2), hundred.substr(1, 80));
  EXPECT_EQ(rowText(terminal.pageDraws[2], 2), hundred.substr(0, 80));
}

// A tab is one character to the column offset, and its blanks reach the next multiple of 8 of the
// row; in UTF-8 text too.
TEST_F(ListViewer, ColumnOffsetCountsATabAsOneCharacter) {
  dir.write("pennet.lst", "a\tb\r\nabc\tdef\r\n\xc3\xa9\t\xc3\xa9x\r\n");
  view({right, right, right});
  ASSERT_EQ(terminal.pageDraws.size(), 4u);
  const std::vector<std::vector<std::string>> rowsAtOffset = {
      {"a       b", "abc     def", "\x82       \x82x"},
      {"        b", "bc      def", "        \x82x"},
      {"b", "c       def", "\x82x"},
      {"", "        def", "x"},
  };
  for (std::size_t draw = 0; draw < rowsAtOffset.size(); ++draw) {
    for (int row = 2; row <= 4; ++row) {
      EXPECT_EQ(rowText(terminal.pageDraws[draw], row), rowsAtOffset[draw][static_cast<std::size_t>(row - 2)])
          << "offset " << draw + 1 << ", row " << row;
    }
  }
}

TEST_F(ListViewer, ColumnOffsetPastTheLineGivesABlankRow) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('0' + i % 10));
  dir.write("pennet.lst", hundred + "\r\n");
  view(std::vector<Text>(100, right));
  ASSERT_EQ(terminal.pageDraws.size(), 101u);
  EXPECT_EQ(rowText(terminal.pageDraws[20], 2), hundred.substr(20));  // offset 21: characters 21 to 100
  EXPECT_EQ(rowText(terminal.pageDraws[100], 2), "");                 // offset 101
}

TEST_F(ListViewer, BarsAndPageInTheirColours) {
  dir.write("pennet2.lst", "first\r\n");
  view({}, "pennet2.lst");
  const Screen& screen = lastDraw();

  // The title row holds the directory of the test (cut from the front where it is long), so it is
  // read apart from the rest.
  std::vector<std::string> picture = testing_support::pictureOf(screen);
  const std::string title = finisher::listTitleText(currentDirectory, "PENNET2.LST");
  EXPECT_EQ(picture[0].substr(picture[0].find_first_not_of(' ')), title);
  picture[0] = "(title)";
  const std::vector<std::string> expectedPicture = {
      "(title)",
      "first",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "[Commands:]            ↑↓         [ESC] EXITS        PGE UP/DWN  [Home] [End]",
  };
  testing_support::expectRows(picture, expectedPicture, "picture");
  // B black on grey (the bars), w light grey on blue (the page)
  const std::vector<std::string> expectedColours = {
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
  };
  testing_support::expectRows(testing_support::attributeMapOf(screen, {{0x17, 'w'}, {0x70, 'B'}}), expectedColours, "colours");
  EXPECT_FALSE(screen.cursorShown());
}

TEST_F(ListViewer, ReturnsWithTheFileClosedAndTheWindowReset) {
  dir.write("pennet.lst", numberedLines(30));
  view({pageDown});
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(fileStillOpen);
  const Screen& finalScreen = terminal.shown();
  EXPECT_EQ(finalScreen.windowTop(), 1);
  EXPECT_EQ(finalScreen.windowBottom(), 25);
  EXPECT_EQ(finalScreen.foreground(), 7);
  EXPECT_EQ(finalScreen.background(), 1);
}

TEST_F(ListViewer, FileThatCannotBeReadLeadsBackToTheMenu) {
  std::filesystem::create_directory(dir.file("pennet.lst"));
  view({}, "pennet.lst", false);
  EXPECT_EQ(exitCode, 0) << terminal.report();
  EXPECT_EQ(terminal.report(), "");
  EXPECT_FALSE(fileStillOpen);
  EXPECT_EQ(terminal.shown().windowBottom(), 25);
}

TEST_F(ListViewer, KeyboardFailureStillEndsTheProgram) {
  dir.write("pennet.lst", numberedLines(5));
  view({down}, "pennet.lst", false);  // the scripted input runs out inside the viewer
  EXPECT_EQ(exitCode, 255);
  EXPECT_NE(terminal.report().find("Input past end of file"), std::string::npos) << terminal.report();
}

struct TitleCase {
  const char* name;
  Text currentDirectory;
  Text fileName;
  Text title;
};

class ListTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ListTitle, NamesTheFileAndFitsTheBar) {
  const TitleCase& c = GetParam();
  const Text title = finisher::listTitleText(c.currentDirectory, c.fileName);
  EXPECT_EQ(title, c.title);
  EXPECT_LE(title.size(), 78u);
}

const Text deepDirectory = "C:\\" + std::string(40, 'A') + "\\" + std::string(30, 'B') + "\\DEEP\\DIR";

INSTANTIATE_TEST_SUITE_P(
    Table, ListTitle,
    ::testing::Values(
        TitleCase{"InADirectory", "C:\\MAIL", "pennet2.lst", "[ C:\\MAIL\\PENNET2.LST ]"},
        TitleCase{"AtTheRoot", "C:\\", "pennet.lst", "[ C:\\\\PENNET.LST ]"},
        TitleCase{"LongestThatFits", "C:\\" + std::string(60, 'D'), "pennet.lst",
                  "[ C:\\" + std::string(60, 'D') + "\\PENNET.LST ]"},
        TitleCase{"DeepDirectoryCutAtABackslash", deepDirectory, "pennet.lst",
                  "[ ...\\" + std::string(30, 'B') + "\\DEEP\\DIR\\PENNET.LST ]"},
        TitleCase{"OneLongDirectoryPartIsCutWhole", "C:\\" + std::string(90, 'E'), "pennet3.lst",
                  "[ ...\\PENNET3.LST ]"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ListTitleColumn, TwentyThreeCharactersStartAtColumnTwentyEight) {
  const Text title = finisher::listTitleText("C:\\MAIL", "pennet2.lst");
  console::Screen screen;
  screen.setColours(0, 7);
  screen.printCentred(1, title);
  EXPECT_EQ(title.size(), 23u);
  EXPECT_EQ(screen.cell(1, 27).character, ' ');
  EXPECT_EQ(screen.cell(1, 28).character, '[');
}

// Positions on both sides of every 4 GiB step, a line longer than 4 GiB, and a step of several
// times 4 GiB at once: each comes back as it went in.
TEST(LineStarts, KeepsPositionsPastFourGibibytes) {
  constexpr std::int64_t gib4 = std::int64_t{1} << 32;
  const std::vector<std::int64_t> positions = {1,        2,           gib4 - 1,     gib4,         gib4 + 1,
                                               gib4 + 2, 2 * gib4,    2 * gib4 + 7, 7 * gib4 - 1, 7 * gib4 - 1 + 80,
                                               9 * gib4, 9 * gib4 + 1};
  finisher::LineStarts starts(positions.size());
  for (std::int64_t position : positions) starts.push_back(position);
  ASSERT_EQ(starts.size(), positions.size());
  for (std::size_t line = 0; line < positions.size(); ++line) EXPECT_EQ(starts[line], positions[line]) << "line " << line;
}

}  // namespace
