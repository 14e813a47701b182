// The menu clock against the in-memory console: the colours read from configuration line 5, the
// 12-hour text, and where it leaves the cursor.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/program.h"
#include "finisher/finisher.h"

namespace {

using console::Text;

// Runs the clock once, in the constructor, so a test only builds a ClockRun and then reads what
// the run left in terminal and exitCode.
struct ClockRun {
  console::MemoryTerminal terminal;
  console::MemoryPlatform platform;
  // Stays -1 until runProgram has returned, so it can't be mistaken for the 0 of a good run.
  int exitCode = -1;

  // The platform's time has to be set before runProgram, because the clock is drawn during that
  // call.
  ClockRun(const Text& line5, int hour, int minute, int second) {
    platform.time.hour = hour;
    platform.time.minute = minute;
    platform.time.second = second;
    exitCode = console::runProgram("PENNET", terminal, platform,
                                   [&](console::Services& services) { finisher::showClock(services, finisher::clockColoursOf(line5)); });
  }

  // Eleven cells, columns 59 to 69 of row 3, are exactly the width of a text such as "01:45:30
  // PM".
  std::string clockText() const {
    std::string text;
    for (int column = 59; column <= 69; ++column)
      text.push_back(static_cast<char>(terminal.shown().cell(3, column).character));
    return text;
  }
};

struct ColourCase {
  const char* name;
  Text line5;
  int foreground;
  int background;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class ClockColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ClockColours, ComeFromConfigurationLineFive) {
  const ColourCase& c = GetParam();
  ClockRun run(c.line5, 13, 45, 30);
  // Stops here when the run failed, since the colours of an undrawn clock would only add
  // misleading failures.
  ASSERT_EQ(run.exitCode, 0) << run.terminal.report();
  const std::uint8_t expected = console::attributeOf(c.foreground, c.background);
  for (int column = 59; column <= 69; ++column)
    EXPECT_EQ(run.terminal.shown().cell(3, column).attribute, expected) << "column " << column;
  // The clock's colours must also stay current on the screen afterwards, as the unpacked numbers:
  // "CLOCK=30,4" leaves foreground 30 and background 4.
  EXPECT_EQ(run.terminal.shown().foreground(), c.foreground);
  EXPECT_EQ(run.terminal.shown().background(), c.background);
}

// The foreground is read from character 7, just after "CLOCK=", up to the comma, and the
// background from behind the comma. In "7,2" the comma comes too early, so the foreground is 0
// while the background is still 2; without a comma both are 0. Fractions round before the range is
// checked, halves to the even number: 2.5 gives 2, 3.5 gives 4, and 31.5 becomes 32, which is past
// 31 and so falls back to 15.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockColours,
    ::testing::Values(
        ColourCase{"YellowOnBlue", "CLOCK=14,1", 14, 1},
        ColourCase{"BlankAfterTheComma", "CLOCK=15, 1", 15, 1},
        ColourCase{"BlinkingYellowOnRed", "CLOCK=30,4", 30, 4},
        ColourCase{"HighestColours", "CLOCK=31,15", 31, 15},
        ColourCase{"CommaBeforeCharacterSeven", "7,2", 0, 2},
        ColourCase{"EmptyLine", "", 0, 0},
        ColourCase{"NoComma", "CLOCK=14", 0, 0},
        ColourCase{"Hexadecimal", "CLOCK=&H0E,1", 14, 1},
        ColourCase{"Exponent", "CLOCK=1.5E1,1", 15, 1},
        ColourCase{"LeadingTabs", "CLOCK=\t\t14,\t3", 14, 3},
        ColourCase{"LetterFirst", "CLOCK=A14,1", 0, 1},
        ColourCase{"HalfwayGoesToEven", "CLOCK=2.5,3.5", 2, 4},
        // Colours the screen cannot show: the foreground falls back to 15, the background to 0.
        ColourCase{"ForegroundTooLarge", "CLOCK=32,1", 15, 1},
        ColourCase{"ForegroundRoundsOutOfRange", "CLOCK=31.5,2", 15, 2},
        ColourCase{"BackgroundTooLarge", "CLOCK=14,16", 14, 0},
        ColourCase{"BothNegative", "CLOCK=-1,-3", 15, 0},
        ColourCase{"SmallNegativeRoundsToZero", "CLOCK=-0.4,-0.5", 0, 0},
        ColourCase{"BeyondSixteenBits", "CLOCK=70000,99999", 15, 0},
        ColourCase{"TooLargeToHold", "CLOCK=1E999,1E999", 15, 0},
        ColourCase{"Huge", "CLOCK=1E300,1D300", 15, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct TimeCase {
  int hour, minute, second;
  const char* text;
};

class ClockText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ClockText, IsTheTwelveHourTimeWithSeconds) {
  const TimeCase& c = GetParam();
  ClockRun run("CLOCK=14,1", c.hour, c.minute, c.second);
  EXPECT_EQ(run.clockText(), c.text);
}

// Only hours above 12 lose 12, so 23 gives 11. Midnight stays 00 and noon is 12 PM.
INSTANTIATE_TEST_SUITE_P(Table, ClockText,
                         ::testing::Values(TimeCase{0, 5, 9, "00:05:09 AM"}, TimeCase{9, 15, 0, "09:15:00 AM"},
                                           TimeCase{12, 0, 0, "12:00:00 PM"}, TimeCase{13, 45, 30, "01:45:30 PM"},
                                           TimeCase{23, 59, 59, "11:59:59 PM"}),
                         [](const auto& testCase) {  // "At000509AM"
                           std::string name = std::string("At") + testCase.param.text;
                           // GoogleTest doesn't accept colons or blanks in a parameterised test's
                           // name.
                           std::erase_if(name, [](char c) { return c == ':' || c == ' '; });
                           return name;
                         });

TEST(Clock, LeavesTheCursorAtRowFourColumnOneAndTouchesNothingElse) {
  ClockRun run("CLOCK=14,1", 8, 5, 3);
  const console::Screen& screen = run.terminal.shown();
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_FALSE(screen.cursorShown());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool clockCell = row == 3 && column >= 59 && column <= 69;
      if (!clockCell) {
        // Asks whether the cell was written at all, so even a blank printed outside the clock
        // fails. The assertion ends the test at the first such cell rather than reporting up to
        // 1989 of them.
        ASSERT_FALSE(screen.written(row, column)) << row << "," << column;
      }
    }
  }
}

}  // namespace
