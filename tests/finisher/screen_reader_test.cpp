// PENNET_SCREEN_READER: on every screen that waits, the cursor stands visible where the answer
// goes and nothing changes while the program waits; without it, every screen is as it always was.
#include <functional>

#include "finisher/internal.h"
#include "tests/finisher/pennet_fixture.h"

namespace pennet_testing {
namespace {

using namespace std::chrono_literals;

// Each case brings the whole program to one screen that waits, then searches the presented screens
// for it by words in a known row. The case's set-up writes the configuration and queues the keys
// before the run starts, since the run goes to its end in one call. One table serves two tests:
// with the setting, the screen is presented once and the cursor stands at the given place; without
// it, the cursor stays hidden.
struct WaitingScreen {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // The set-up's files beside the reply, and the keys, the last of them 10 s late.
  std::function<void(const testing_support::TempDir&, RecordingTerminal&)> setUp;
  // Has to match the waiting screen alone: a match on another presented screen would break the
  // count of one.
  std::function<bool(const console::Screen&)> isIt;
  int row, column;                               // where the answer goes
};

bool rowHolds(const console::Screen& screen, int row, const std::string& text) {
  return textAt(screen, row, 1, console::screenColumns).find(text) != std::string::npos;
}

// The configuration is left to each case, because one of them needs it absent.
class ScreenReader : public PennetRun, public testing::WithParamInterface<WaitingScreen> {
 protected:
  ScreenReader() {
    dir.write("reply.msg", "Dear Bob,\n");
    platform.childOutcome = console::ChildOutcome::failed;  // a spell checker, when one runs, fails
  }
  // The whole run; the screens presented while the screen of the case was up.
  std::vector<console::Screen> runAndKeepTheWaitingScreen() {
    GetParam().setUp(dir, terminal);
    EXPECT_EQ(runPennet(), 0);
    std::vector<console::Screen> screens;
    // Filtering after the run works because the terminal kept copies; a screen that was never
    // shown gives an empty list.
    for (const console::Screen& screen : terminal.presented) {
      if (GetParam().isIt(screen)) screens.push_back(screen);
    }
    return screens;
  }
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const WaitingScreen& screen, std::ostream* out) { *out << screen.name; }

const WaitingScreen waitingScreens[] = {
    {"Menu",
     [](const testing_support::TempDir& dir, RecordingTerminal& terminal) {
       // The one case with a clock. If it ticked on screen during the ten seconds, the menu would
       // be presented again and the count of one would fail. The prompt fills columns 18 to 61 of
       // row 7, so the answer goes in column 62.
       dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
       terminal.typeAt(10s, "0");
     },
     [](const console::Screen& screen) { return rowHolds(screen, 7, "Select Signature"); }, 7, 62},
    {"SpellPanel",
     [](const testing_support::TempDir& dir, RecordingTerminal& terminal) {
       // A command in the first line is what makes the program offer the panel; the answer n then
       // keeps it from running. Column 41 is the N in "y / [ N ]".
       dir.write("PENNET.CFG", "true\n;\n;\n;\n;\n");
       terminal.type("0");
       terminal.typeAt(10s, "n");
     },
     [](const console::Screen& screen) { return rowHolds(screen, 6, "Run Spell Checker"); }, 8, 41},
    {"Viewer",
     [](const testing_support::TempDir& dir, RecordingTerminal& terminal) {
       dir.write("PENNET.CFG", allOff);
       dir.write("pennet.lst", "first line\nsecond line\n");
       terminal.type(f1);
       terminal.typeAt(10s, escape);
       // Escape only leaves the list, so a later 0 is needed to end the run.
       terminal.typeAt(11s, "0");
     },
     [](const console::Screen& screen) { return rowHolds(screen, 25, "[Commands:]"); }, 2, 1},
    {"MissingSignatureBox",
     [](const testing_support::TempDir& dir, RecordingTerminal& terminal) {
       dir.write("PENNET.CFG", allOff);
       // No late key here: the box goes away by itself after a timed pause.
       terminal.type("5");
     },
     [](const console::Screen& screen) { return rowHolds(screen, 15, "Where the heck is:"); }, 15, 31},
    {"UnfinishedSpellCheck",
     [](const testing_support::TempDir& dir, RecordingTerminal& terminal) {
       dir.write("PENNET.CFG", "checker\n;\n;\n;\n;\n");
       // Only with a person at the terminal does the program wait after a failed checker. Its
       // message is 54 characters long, which puts the cursor in column 55.
       terminal.setInteractive(true);
       terminal.type(std::vector<console::Text>{"0", "y"});
       terminal.typeAt(10s, "x");
     },
     [](const console::Screen& screen) { return rowHolds(screen, 13, "did not run to the end"); }, 13, 55},
    {"MissingConfigurationNotice",
     [](const testing_support::TempDir&, RecordingTerminal&) {},  // no PENNET.CFG
     [](const console::Screen& screen) { return rowHolds(screen, 14, "N O   C O N F I G"); }, 14, 13},
};

TEST_P(ScreenReader, CursorStandsWhereTheAnswerGoesAndNothingChangesWhileWaiting) {
  platform.environment["PENNET_SCREEN_READER"] = "1";
  const auto screens = runAndKeepTheWaitingScreen();
  // Fatal on purpose, as the lines below index the first screen.
  ASSERT_EQ(screens.size(), 1u) << "presented once, then nothing changed while it waited";
  EXPECT_TRUE(screens[0].cursorShown());
  EXPECT_EQ(std::pair(screens[0].row(), screens[0].column()), std::pair(GetParam().row, GetParam().column));
}

TEST_P(ScreenReader, WithoutTheSettingTheCursorStaysHidden) {
  const auto screens = runAndKeepTheWaitingScreen();
  // Without this the loop would pass on an empty list. The number of screens is left open, as a
  // waiting screen may be redrawn here.
  ASSERT_FALSE(screens.empty());
  for (const console::Screen& screen : screens) EXPECT_FALSE(screen.cursorShown());
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenReader, testing::ValuesIn(waitingScreens),
                         [](const testing::TestParamInfo<WaitingScreen>& screen) { return std::string(screen.param.name); });

TEST(ScreenReaderSetting, OnlyAValueThatIsNotEmptyOrZeroTurnsItOn) {
  for (const auto& [value, on] : {std::pair{"1", true}, {"yes", true}, {"0", false}, {"", false}}) {
    console::MemoryPlatform platform;
    platform.environment["PENNET_SCREEN_READER"] = value;
    console::MemoryTerminal terminal;
    bool seen = false;
    // The setting is read inside a run because the services are handed only to the body.
    console::runProgram("PENNET", terminal, platform,
                        [&](console::Services& services) { seen = finisher::screenReaderSetting(services.system); });
    EXPECT_EQ(seen, on) << '"' << value << '"';
  }
}

}  // namespace
}  // namespace pennet_testing
