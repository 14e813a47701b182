/*
 * Drives ScreenAndKeyboard against a simulated terminal and checks polling, pauses, drawing ahead
 * and bells. A test scripts keys with type or typeAt, calls an operation, then reads the
 * terminal's clock, presents, bells or shown screen to see what the call did and how long it
 * waited. Most tests run on simulated time, so a pause of a minute costs nothing. Input counts as
 * ended once the scripted keys run out, unless keepInputOpen(true) was called first. The last
 * tests check the simulated terminal itself, since the others rest on it.
 */
#include "console/screen_and_keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console/testing/memory_terminal.h"
#include "console/screen_text.h"
#include "console/run_time_error.h"

namespace console {
namespace {

using namespace std::chrono_literals;

const Text up = keyText(PcKey::up);
const Text enter(1, enterKey);

// Passes when the operation throws a RunTimeError with this number and address; the address tells
// which operation is blamed. An exception of an unrelated type is not caught here and fails the
// test in GoogleTest.
void expectRunTimeError(const std::function<void()>& operation, int number, Address where) {
  try {
    operation();
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeError& thrown) {
    EXPECT_EQ(thrown.number, number);
    EXPECT_EQ(thrown.address, where);
  }
}

class ConsoleTest : public testing::Test {
 protected:
  // Has to stay above screenAndKeyboard: members are built in declaration order, and that one
  // takes the terminal in its initialiser.
  MemoryTerminal terminal;
  ScreenAndKeyboard screenAndKeyboard{terminal};
};

TEST_F(ConsoleTest, PollTakesKeysOldestFirstAndNeverWaitsForOne) {
  terminal.keepInputOpen(true);
  terminal.type({up, enter});
  EXPECT_EQ(screenAndKeyboard.pollKey(), up);
  EXPECT_EQ(screenAndKeyboard.pollKey(), enter);
  // Both keys were already waiting, so taking them must cost no time. The clock moves at the next
  // poll, which finds the queue empty.
  EXPECT_EQ(terminal.clock(), 0ms);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "");
  EXPECT_GT(terminal.clock(), 0ms) << "an idle poll sleeps on the input instead of spinning";
}

TEST_F(ConsoleTest, IdlePollSleepsUntilAKeyUnlessTheScreenChangesSooner) {
  terminal.keepInputOpen(true);
  terminal.typeAt(5000ms, enter);
  // The notice holds for one sleep: the first poll gives up at 300ms with no key, and the second
  // sleeps on from there to the key at 5000ms.
  screenAndKeyboard.wakeWithin(300ms);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "");
  EXPECT_EQ(terminal.clock(), 300ms) << "the poll wakes for the change it was told of";
  EXPECT_EQ(screenAndKeyboard.pollKey(), enter) << "without a change to come it sleeps until the key";
  EXPECT_EQ(terminal.clock(), 5000ms);
}

TEST_F(ConsoleTest, IdlePollPresentsTheScreenFirst) {
  terminal.keepInputOpen(true);
  screenAndKeyboard.printText("hello", console::LineEnd::none);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "");
  EXPECT_EQ(terminal.presents(), 1);
  EXPECT_EQ(screenText(terminal.shown()), "hello\n");
  // Presenting clears the change marks, so the cell printed above no longer counts as written.
  EXPECT_FALSE(screenAndKeyboard.screen().written(1, 1));
}

TEST_F(ConsoleTest, PollSeesAKeyThatArrivesDuringItsShortWait) {
  terminal.keepInputOpen(true);
  terminal.typeAt(5ms, enter);
  // The key comes 5ms into the wait and is returned by that same call, not left for the next poll.
  EXPECT_EQ(screenAndKeyboard.pollKey(), enter);
}

// Work ahead starts only after its pause: a key within the pause finds none of it done; after the
// pause the work runs to its end, then the poll sleeps until the key.
TEST_F(ConsoleTest, WorkAheadWaitsForItsPause) {
  terminal.keepInputOpen(true);
  int steps = 0;
  // The result says whether more work is left: the calls give true, true, false, so the work is
  // done after three steps.
  const auto threeSteps = [&] { return ++steps < 3; };
  terminal.typeAt(3ms, enter);
  EXPECT_EQ(screenAndKeyboard.pollKey(threeSteps, 5ms), enter);
  EXPECT_EQ(steps, 0);
  // Times given to typeAt are on the terminal's clock, not counted from the call. The key at 100ms
  // leaves ample room for the 5ms pause and the three steps before it.
  terminal.typeAt(100ms, up);
  EXPECT_EQ(screenAndKeyboard.pollKey(threeSteps, 5ms), up);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(terminal.clock(), 100ms);
}

// A terminal that keeps the text of each screen it is given to prepare.
class PreparingTerminal : public MemoryTerminal {
 public:
  std::vector<std::string> prepared;
  void prepare(const Screen& screen) override { prepared.push_back(screenText(screen)); }
};

class DrawAhead : public testing::Test {
 protected:
  // The body runs after the members below are built, so it may use screenAndKeyboard. The text is
  // not presented, which leaves change marks for the tests to find again.
  DrawAhead() { screenAndKeyboard.printText("page 1", LineEnd::none); }
  // A drawing ahead of a page with this text.
  std::function<bool()> page(const std::string& text) {
    // The text is captured by value because the returned function outlives the parameter. Starting
    // at row 1, column 1 makes one page overwrite another; the result true asks for the drawing to
    // be kept.
    return [this, text] {
      screenAndKeyboard.placeCursor(1, 1);
      screenAndKeyboard.printText(text, LineEnd::none);
      return true;
    };
  }
  // Reads the working screen and not what the terminal was last given, so it shows drawings that
  // were not presented.
  std::string shown() { return screenText(screenAndKeyboard.screen()); }

  PreparingTerminal terminal;
  ScreenAndKeyboard screenAndKeyboard{terminal};
};

TEST_F(DrawAhead, TheTerminalPreparesTheDrawingAndTheScreenStaysAsItWas) {
  EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 2")), 0u);
  EXPECT_EQ(terminal.prepared, std::vector<std::string>{"page 2\n"});
  EXPECT_EQ(shown(), "page 1\n");
  EXPECT_TRUE(screenAndKeyboard.screen().written(1, 1)) << "the change marks are kept too";
  EXPECT_TRUE(screenAndKeyboard.showDrawnAhead(0));
  EXPECT_EQ(shown(), "page 2\n");
  EXPECT_FALSE(screenAndKeyboard.showDrawnAhead(0)) << "a drawing is shown once";
}

// Drawings side by side: the one asked for is shown and the others are let go with it; drawings
// made on a screen that changed since are let go before the next one.
TEST_F(DrawAhead, OfSeveralDrawingsTheOneAskedForIsShown) {
  // The number drawAhead returns is the drawing's place in the current set, so 0 stands for "page
  // 2" and 2 for "page 4", which is asked + 2 below.
  for (const std::size_t asked : {0u, 1u, 2u}) {
    SCOPED_TRACE(asked);
    EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 2")), 0u);
    EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 3")), 1u);
    EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 4")), 2u);
    EXPECT_EQ(shown(), "page 1\n");
    EXPECT_TRUE(screenAndKeyboard.showDrawnAhead(asked));
    EXPECT_EQ(shown(), "page " + std::to_string(asked + 2) + "\n");
    EXPECT_FALSE(screenAndKeyboard.showDrawnAhead(asked == 0 ? 1 : 0)) << "the others are let go";
    // Draws straight on the screen to bring back "page 1" for the next round, whose numbers start
    // at 0 again.
    page("page 1")();
  }
  EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 2")), 0u);
  // This direct change makes the drawing of "page 2" out of date. The next drawing gets number 0
  // and not 1, which shows that the old one was dropped first.
  page("page 5")();
  EXPECT_EQ(screenAndKeyboard.drawAhead(page("page 6")), 0u) << "drawn on the changed screen";
  EXPECT_TRUE(screenAndKeyboard.showDrawnAhead(0));
  EXPECT_EQ(shown(), "page 6\n");
}

TEST_F(DrawAhead, IsNotShownOnAScreenThatChangedSince) {
  screenAndKeyboard.drawAhead(page("page 2"));
  // A change of colours writes no cell, yet it is enough to rule the drawing out. The new colour
  // must also survive the refused call.
  screenAndKeyboard.setColours(2, 0);
  EXPECT_FALSE(screenAndKeyboard.showDrawnAhead(0));
  EXPECT_EQ(shown(), "page 1\n");
  EXPECT_EQ(screenAndKeyboard.screen().foreground(), 2);
}

// A drawing that fails, or that has nothing to keep, leaves the screen as it was and is not kept.
TEST_F(DrawAhead, ThatFailsOrKeepsNothingLeavesTheScreenAsItWas) {
  const std::function<bool()> failing = [&] {
    page("page 2, half")();
    raiseRunTimeError(error::deviceIoError, address::pollKey);
    // Not reached, but it gives the lambda the bool result that the function type needs.
    return true;
  };
  const std::function<bool()> nothingToKeep = [&] {
    page("page 1 again")();
    return false;
  };
  for (const auto& draw : {failing, nothingToKeep}) {
    EXPECT_EQ(screenAndKeyboard.drawAhead(draw), std::nullopt);
    EXPECT_EQ(shown(), "page 1\n");
    EXPECT_FALSE(screenAndKeyboard.showDrawnAhead(0));
  }
  // Unlike a run-time error, which becomes an empty result, the end of the program passes through
  // to the caller. The screen still has to be put back on the way out.
  EXPECT_THROW(screenAndKeyboard.drawAhead([&] {
    page("page 2, stopped")();
    throw ProgramEnd{143};
    return true;
  }),
               ProgramEnd);
  EXPECT_EQ(shown(), "page 1\n");
  EXPECT_TRUE(terminal.prepared.empty());
}

// Input is not kept open here, so it ends after "3". The key already typed is still delivered, and
// the error comes with the next poll.
TEST_F(ConsoleTest, EndedInputRaisesInputPastEndOnceTheQueueIsEmpty) {
  terminal.type("3");
  EXPECT_EQ(screenAndKeyboard.pollKey(), "3");
  expectRunTimeError([&] { screenAndKeyboard.pollKey(); }, error::inputPastEndOfFile, address::pollKey);
}

TEST_F(ConsoleTest, StopFromOutsideEndsTheProgram) {
  terminal.keepInputOpen(true);
  terminal.type("x");
  // The stop wins over the waiting key "x". The exit code is 128 plus the signal number, the usual
  // shell convention: 128 + 15 = 143.
  terminal.requestStop(15);
  try {
    screenAndKeyboard.pollKey();
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 128 + 15);
  }
}

TEST(PauseTicks, EighteenPerSecondPlusAFifthRounded) {
  struct Case {
    long seconds, ticks;
  };
  // Three seconds give 54 + 0.6 = 54.6, rounded to 55; two give 36 + 0.4, rounded to 36. The last
  // case is the longest pause that is accepted.
  for (auto [seconds, ticks] : {Case{0, 0}, Case{1, 18}, Case{2, 36}, Case{3, 55}, Case{4, 73}, Case{5, 91},
                                Case{8, 146}, Case{131071, 2385492}}) {
    EXPECT_EQ(pauseTicks(seconds), ticks) << seconds;
  }
}

TEST_F(ConsoleTest, PauseRunsItsFullLengthOfTicks) {
  terminal.keepInputOpen(true);
  screenAndKeyboard.pauseSeconds(3);
  EXPECT_GE(terminal.clock(), 3022ms);  // 55 ticks of 1/18.2 s
  EXPECT_LE(terminal.clock(), 3030ms);
  EXPECT_GE(terminal.presents(), 1);
}

TEST_F(ConsoleTest, KeyDuringThePauseEndsItAndStaysQueued) {
  terminal.keepInputOpen(true);
  terminal.typeAt(1000ms, "y");
  screenAndKeyboard.pauseSeconds(3);
  // The key ends the pause at the moment it arrives, but the pause does not take it; the poll
  // below still finds it.
  EXPECT_EQ(terminal.clock(), 1000ms);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "y");
}

// A key typed ahead does not count as an interruption: the pause looks for one that arrives after
// it began, and leaves the old one queued.
TEST_F(ConsoleTest, KeyWaitingBeforeThePauseDoesNotShortenIt) {
  terminal.keepInputOpen(true);
  terminal.type("y");
  screenAndKeyboard.pauseSeconds(3);
  EXPECT_GE(terminal.clock(), 3022ms);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "y");
}

// A poll on ended input raises an error, but a pause with a length needs no key and runs out on
// the clock: 36 / 18.2 is about 1.978 seconds.
TEST_F(ConsoleTest, PauseLastsItsLengthAfterTheInputHasEnded) {
  screenAndKeyboard.pauseSeconds(2);
  EXPECT_GE(terminal.clock(), 1978ms);  // 36 ticks
  EXPECT_LE(terminal.clock(), 1990ms);
}

// A host whose ended input answers at once, on the real clock.
class EndedHostInput : public MemoryTerminal {
 public:
  // Ignores the timeout and returns at once, so a pause that relied on this call to pass the time
  // would spin.
  KeyInput readKeys(std::chrono::milliseconds) override {
    ++reads;
    return KeyInput{{}, true};
  }
  std::chrono::milliseconds now() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
  int reads = 0;
};

TEST(ConsolePause, EndedInputThatAnswersAtOnceIsNotPolledInABusyLoop) {
  EndedHostInput terminal;
  ScreenAndKeyboard screenAndKeyboard(terminal);
  screenAndKeyboard.pauseSeconds(1);
  // One second is 18 ticks, about 989ms, so fewer than 40 reads means an average of some 25ms or
  // more between them. This test takes that long in real time.
  EXPECT_LT(terminal.reads, 40);
}

TEST_F(ConsoleTest, PauseOfZeroWaitsForANewKeyOnly) {
  terminal.keepInputOpen(true);
  terminal.type("a");
  terminal.typeAt(60000ms, "b");
  // With no length to run out, the pause ends when "b" arrives. The older "a" does not end it, and
  // both stay queued in order.
  screenAndKeyboard.pauseSeconds(0);
  EXPECT_EQ(terminal.clock(), 60000ms);
  EXPECT_EQ(screenAndKeyboard.pollKey(), "a");
  EXPECT_EQ(screenAndKeyboard.pollKey(), "b");
}

// No key can come any more, so waiting would not end. The error carries the address of the pause,
// not that of the poll.
TEST_F(ConsoleTest, PauseOfZeroOnEndedInputIsInputPastEnd) {
  expectRunTimeError([&] { screenAndKeyboard.pauseSeconds(0); }, error::inputPastEndOfFile, address::pauseSeconds);
}

TEST_F(ConsoleTest, PauseOutOfRangeIsAnIllegalCall) {
  // The values just outside the accepted range of 0 to 131071. The clock must not have moved, so
  // the check comes before any waiting.
  for (long seconds : {-1L, 131072L}) {
    expectRunTimeError([&] { screenAndKeyboard.pauseSeconds(seconds); }, error::illegalFunctionCall, address::pauseSeconds);
  }
  EXPECT_EQ(terminal.clock(), 0ms);
}

TEST_F(ConsoleTest, ToneRangeAndBell) {
  // Accepted frequencies run from 37 to 32767; a refused one must not ring the bell.
  for (int frequency : {36, 1, 0, -100, 32768}) {
    expectRunTimeError([&] { screenAndKeyboard.playTone(frequency, 3); }, error::illegalFunctionCall, address::playTone);
  }
  EXPECT_EQ(terminal.bells(), 0);
  for (int frequency : {37, 100, 32767}) screenAndKeyboard.playTone(frequency, 3);
  EXPECT_EQ(terminal.bells(), 3);
  EXPECT_EQ(terminal.clock(), 0ms) << "a tone does not hold the program up";
}

// Printing a bell code only notes it. The next present sounds one bell for the three, and the one
// after that has nothing left to sound.
TEST_F(ConsoleTest, PrintedBellsOfOnePresentSoundOnce) {
  screenAndKeyboard.printText("\a\a\a", console::LineEnd::none);
  EXPECT_EQ(terminal.bells(), 0);
  screenAndKeyboard.present();
  EXPECT_EQ(terminal.bells(), 1);
  screenAndKeyboard.present();
  EXPECT_EQ(terminal.bells(), 1);
}

TEST(MemoryTerminal, TimedKeysArriveInOrderWhenTheirTimeComes) {
  MemoryTerminal terminal;
  terminal.typeAt(30ms, "b");
  terminal.typeAt(10ms, "a");
  terminal.typeAt(30ms, "c");
  // The wait ends at 5ms with nothing. The second reaches 10ms and gets "a", and the third gets
  // both keys due at 30ms in the order typed. Input reports its end only with the last scripted
  // keys.
  KeyInput early = terminal.readKeys(5ms);
  EXPECT_TRUE(early.keys.empty());
  EXPECT_FALSE(early.ended);
  EXPECT_EQ(terminal.readKeys(5ms).keys, std::vector<Text>{"a"});
  EXPECT_EQ(terminal.clock(), 10ms);
  KeyInput last = terminal.readKeys(100ms);
  EXPECT_EQ(last.keys, (std::vector<Text>{"b", "c"}));
  EXPECT_TRUE(last.ended);
  EXPECT_EQ(terminal.clock(), 30ms) << "a wait ends as its key arrives";
}

TEST(MemoryTerminal, ScreenTextTrimsBlankRowsAndEndsAndShowsGlyphs) {
  Screen screen;
  screen.placeCursor(2, 3);
  screen.printText("\xc9\xcd\xbb  ", console::LineEnd::none);
  screen.placeCursor(4, 1);
  screen.printGlyphs(std::string{'a', '\0', 'b', '\x01'});
  // Blanks at the end of a row and blank rows at the end of the screen are dropped, but row 3
  // stays as an empty line because row 4 has text. Code 0 shows as a blank.
  EXPECT_EQ(screenText(screen), "\n  ╔═╗\n\na b☺\n");
  EXPECT_EQ(screenText(Screen()), "");
}

TEST(MemoryTerminal, ChildMovesTheScreenWhereItLeftTheCursor) {
  MemoryTerminal terminal;
  Screen screen;
  screen.printText("x", console::LineEnd::none);
  // A child that leaves the cursor on row 25 brings it back at row 24, column 1: column 9 is not
  // kept.
  terminal.setCursorAfterChild(25, 9);
  terminal.releaseForChild(screen);
  EXPECT_EQ(terminal.childReleases(), 1);
  EXPECT_EQ(screenText(terminal.shown()), "x\n");
  terminal.reclaimAfterChild(screen);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace console
