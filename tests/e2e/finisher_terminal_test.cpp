// The real pennet in a pseudo-terminal read by a terminal emulator: what the user sees, and what
// the reply holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <thread>

#include "tests/e2e/finisher_e2e_support.h"
#include "tests/support/cell_look.h"
#include "harness/pty_session.h"
#include "tests/support/sgr.h"
#include "tests/support/tmux_session.h"

namespace pennet_e2e {
namespace {

using testing_support::PtySession;
using namespace std::chrono_literals;
namespace keys = testing_support::keys;

class PennetRoadInTerminal : public ::testing::Test {
 protected:
  PennetRoadInTerminal() {
    dir.write("reply.msg", original);
    dir.write("PENNET.001", "-- \nAlice\n");
  }
  testing_support::PtyOptions options(testing_support::Environment environment = {}) {
    std::vector<std::string> argv = frozenClock();
    argv.insert(argv.end(), {PENNET_BINARY, "reply.msg"});
    return {.argv = argv, .workingDirectory = dir.path().string(), .environment = fakeTimeEnvironment(std::move(environment))};
  }

  testing_support::TempDir dir;
  const std::string original = "Hello Bob,\r\nsee you.\r\n";
};

// How a terminal of one kind is announced, and the palettes its 16 colours may have.
struct ColourMode {
  const char* name;
  testing_support::Environment environment;
  testing_support::ColourChoice::Kind sent;  // what the program must send for a PC colour
};

const ColourMode colourModes[] = {
    {"true colour", {{"COLORTERM", "truecolor"}}, testing_support::ColourChoice::direct},
    {"256 colours", {{"TERM", "xterm-256color"}}, testing_support::ColourChoice::indexed},
    {"16 colours", {{"TERM", "xterm"}}, testing_support::ColourChoice::indexed},
};

// The colours a person sees for a choice, on each terminal whose palette the choice leaves open.
std::vector<testing_support::Rgb> seenAs(const testing_support::ColourChoice& choice) {
  using testing_support::ColourChoice;
  if (choice.kind == ColourChoice::direct) return {choice.rgb};
  if (choice.kind == ColourChoice::indexed && choice.index >= 16) return {testing_support::xterm256(choice.index)};
  if (choice.kind == ColourChoice::indexed) {
    return {testing_support::kXtermPalette[choice.index], testing_support::kUrxvtPalette[choice.index],
            testing_support::kVgaPalette[testing_support::pcOfAnsi(choice.index)]};  // the Linux console's
  }
  return {};
}

// The PC showed the frame at 2.3:1 (#FFFFFF on #AAAAAA); the stock 16-colour palettes would give
// white on their light grey 1.25:1 or less.
constexpr double minimumFrameContrast = 2.0;

TEST_F(PennetRoadInTerminal, MainScreenInItsColoursOnEveryKindOfTerminal) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  for (const ColourMode& mode : colourModes) {
    SCOPED_TRACE(mode.name);
    const bool sixteen = mode.environment.contains("TERM") && mode.environment.at("TERM") == "xterm";
    const int frameForeground = sixteen ? 8 : 15;
    PtySession session(options(mode.environment));
    ASSERT_TRUE(session.waitForText(7, "Select Signature to use 1-9, A-Z [ENTER = 1]")) << session.screenText();
    // The first screen may arrive in pieces: wait for its last corner and the clock.
    ASSERT_TRUE(session.waitFor([](const PtySession& s) {
      return s.cell(15, 70).character == U'╝' && s.rowText(3).find("PM") != std::string::npos;
    })) << session.screenText();
    EXPECT_EQ(session.rowText(2).substr(0, 9), std::string(9, ' '));
    const struct {
      int row, column;
      char32_t character;
      int foreground, background;
    } cells[] = {
        {2, 10, U'╔', frameForeground, 7}, {2, 70, U'╗', frameForeground, 7}, {15, 10, U'╚', frameForeground, 7},
        {15, 70, U'╝', frameForeground, 7}, {15, 40, U'═', frameForeground, 7}, {8, 10, U'║', frameForeground, 7},
        {2, 32, U'[', 1, 7},  {7, 18, U'S', 1, 7}, {8, 28, U'[', 1, 7},   {10, 19, U'P', 1, 7},
        {12, 32, U'[', 1, 7}, {14, 40, U' ', 1, 7}, {3, 59, U'0', 14, 1}, {3, 69, U'M', 14, 1},
        {1, 1, U' ', 0, 0},   {20, 40, U' ', 0, 0},
    };
    for (const auto& c : cells) {
      const auto cell = session.cell(c.row, c.column);
      EXPECT_EQ(testing_support::lookOf(cell.character, cell.foreground, cell.background, false),
                testing_support::lookOf(c.character, c.foreground, c.background, false))
          << c.row << "," << c.column << " shows U+" << static_cast<unsigned>(cell.character) << " fg "
          << cell.foreground << " bg " << cell.background;
      EXPECT_EQ(cell.backgroundChoice.kind, mode.sent) << c.row << "," << c.column;
      // The 16 colours that users set up themselves are used only where nothing more is known.
      if (!sixteen && cell.backgroundChoice.kind == testing_support::ColourChoice::indexed) {
        EXPECT_GE(cell.backgroundChoice.index, 16) << c.row << "," << c.column;
        if (c.character != U' ') {
          EXPECT_GE(cell.foregroundChoice.index, 16) << c.row << "," << c.column;
        }
      }
    }
    const auto frame = session.cell(2, 10);
    const auto foregrounds = seenAs(frame.foregroundChoice);
    const auto backgrounds = seenAs(frame.backgroundChoice);
    ASSERT_EQ(foregrounds.size(), backgrounds.size());
    for (std::size_t palette = 0; palette < foregrounds.size(); ++palette) {
      EXPECT_GE(testing_support::contrast(foregrounds[palette], backgrounds[palette]), minimumFrameContrast)
          << "palette " << palette;
    }
    EXPECT_FALSE(session.cursorVisible());
    session.send("0");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_EQ(dir.read("reply.msg"), original);
  }
}

// Every way a run ends leaves what follows it, a shell's prompt, at the start of a line below the
// program's last screen and in the terminal's own colours; a cleared screen shows nothing of the
// PC's black, so a light terminal looks cleared too.
TEST_F(PennetRoadInTerminal, EveryEndLeavesAFreshLineInTheTerminalsOwnColours) {
  const std::string quiet = ";\n;\n;\n;\n;\n";
  const struct {
    const char* name;
    std::optional<std::string> configuration;  // none: PENNET.CFG is missing
    bool withSignature;
    const char* shown;       // waited for before the end is brought about
    std::string keys;        // then typed
    int signal;              // or sent from outside
    int exitCode;
    int promptRow;
    bool cleared;
  } roads[] = {
      {"exit sequence", quiet, true, "Select Signature", "0", 0, 0, 1, true},
      {"after the spell checker", "true\n;\n;\n;\n;\n", true, "Select Signature", "0y", 0, 0, 1, true},
      {"missing configuration notice", std::nullopt, true, "N O   C O N F", " ", 0, 0, 17, false},
      {"missing signature box", quiet, false, "Select Signature", "k", 0, 0, 1, true},
      {"stop from outside", quiet, true, "Select Signature", "", SIGTERM, 128 + SIGTERM, 16, false},
      // A spell checker's command longer than exec takes: the report and the line that says why.
      {"run-time error report", std::string(7'000'000, 'c') + "\n;\n;\n;\n;\n", true, "Select Signature", "0Y", 0, 255,
       18, false},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    std::filesystem::remove(dir.file("PENNET.CFG"));
    if (road.configuration) dir.write("PENNET.CFG", *road.configuration);
    if (road.withSignature) {
      dir.write("PENNET.001", "-- \nAlice\n");
    } else {
      std::filesystem::remove(dir.file("PENNET.001"));
    }
    PtySession session(options());
    ASSERT_TRUE(session.waitForScreenText(road.shown)) << session.screenText();
    session.send(road.keys);
    if (road.signal != 0) session.signal(road.signal);
    if (road.exitCode == 255) {
      ASSERT_TRUE(session.waitForScreenText("Hit any key")) << session.screenText();
      EXPECT_EQ(testing_support::pressKeyUntilExit(session), road.exitCode);
    } else if (!road.withSignature) {
      ASSERT_TRUE(session.waitForScreenText("File not Found")) << session.screenText();
      session.send(" ");  // cuts the pause short
    }
    EXPECT_EQ(session.waitForExit(), road.exitCode) << session.screenText();
    EXPECT_EQ(session.cursor(), std::make_pair(road.promptRow, 1)) << session.screenText();
    EXPECT_EQ(session.screenText().empty(), road.cleared);
    for (int row = road.promptRow; row <= session.rows(); ++row) EXPECT_EQ(session.rowText(row), "") << row;
    const auto pen = session.pen();
    EXPECT_EQ(pen.foreground, testing_support::kDefaultColour);
    EXPECT_EQ(pen.background, testing_support::kDefaultColour);
    EXPECT_FALSE(pen.blink);
    if (road.cleared) {
      for (int row = 1; row <= session.rows(); ++row) {
        for (int column = 1; column <= session.columns(); ++column) {
          ASSERT_EQ(session.cell(row, column).background, testing_support::kDefaultColour) << row << "," << column;
        }
      }
    }
  }
}

// A spell checker that cannot be found: the shell's message stays in view below the panel with the
// line under it until a key, and the reply keeps its signature.
TEST_F(PennetRoadInTerminal, MissingSpellCheckerIsSeenUntilAKeyAndTheReplyStaysSigned) {
  dir.write("PENNET.CFG", "no-such-spell-checker\n;\n;\n;\n;\n");
  // Only folders anyone may search: with one the user cannot (root's, in a PATH that su kept), the
  // shell says "Permission denied" instead.
  PtySession session(options({{"PATH", "/usr/bin:/bin"}}));
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("1");
  ASSERT_TRUE(session.waitForText(6, "Run Spell Checker ?")) << session.screenText();
  session.send("y");
  ASSERT_TRUE(session.waitForScreenText("The spell check did not run to the end. Press any key.")) << session.screenText();
  EXPECT_NE(session.rowText(13).find("not found"), std::string::npos) << "below the panel:\n" << session.screenText();
  EXPECT_EQ(session.rowText(14), "The spell check did not run to the end. Press any key.");
  EXPECT_FALSE(session.waitForExit(std::chrono::milliseconds{300}).has_value()) << "waits for a key";
  session.send(" ");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.screenText(), "");
  EXPECT_EQ(dir.read("reply.msg"), original + "-- \r\nAlice\r\n" + bareStamp + "\r\n");
}

TEST_F(PennetRoadInTerminal, SignatureRoadAppendsSignatureAndStampInTheRepliesLineEnds) {
  dir.write("PENNET.CFG", "checker\nDATE=on \nTIME= at \n;\n;\n");
  PtySession session(options());
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send(keys::enter);
  ASSERT_TRUE(session.waitForText(6, "Run Spell Checker ?")) << session.screenText();
  ASSERT_TRUE(session.waitForText(11, "N or ENTER")) << session.screenText();
  EXPECT_EQ(session.cell(4, 20).character, U'╔');
  EXPECT_EQ(session.cell(8, 30).background, 7);
  session.send(keys::f5);  // ignored: the panel stays
  session.send("n");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), original + "-- \r\nAlice\r\n" + bareStamp + "on 12-22-2026 at 01:07 PM\r\n");
}

TEST_F(PennetRoadInTerminal, MissingSignatureBoxThenTheReplyUnchanged) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  std::filesystem::remove(dir.file("PENNET.001"));
  PtySession session(options());
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("k");
  ASSERT_TRUE(session.waitForText(15, "Where the heck is:")) << session.screenText();
  EXPECT_TRUE(session.waitForText(17, "PENNET.001"));
  EXPECT_TRUE(session.waitForText(19, "File not Found"));
  EXPECT_EQ(session.cell(14, 30).character, U'╔');
  EXPECT_EQ(session.cell(16, 40).foreground, 14);
  EXPECT_EQ(session.cell(16, 40).background, 4);
  session.send(" ");  // cuts the pause short
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.screenText(), "");
  EXPECT_EQ(dir.read("reply.msg"), original);
}

TEST_F(PennetRoadInTerminal, ShellTripWithAChangedConfigurationTakesEffect) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  writeScript(dir, "shell.sh", "printf ';\\n;\\n;\\nTEXT=changed in the shell\\n;\\n' > PENNET.CFG\necho shell was here\n");
  PtySession session(options({{"SHELL", dir.file("shell.sh").string()}}));
  ASSERT_TRUE(session.waitForText(3, "PM")) << session.screenText();
  session.send(keys::f10);
  // Back at the menu, drawn anew; the clock is switched off now.
  ASSERT_TRUE(session.waitFor([](const PtySession& s) {
    return s.rowText(7).find("Select Signature") != std::string::npos && s.cell(3, 59).character == U' ';
  })) << session.screenText();
  EXPECT_EQ(session.cell(3, 59).background, 7);
  session.send("1");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), original + "-- \r\nAlice\r\n" + bareStamp + "changed in the shell\r\n");
}

// While another program holds the reply's lock, row 24 says that the reply is being signed
// elsewhere and how to leave, and the signing waits. Once the lock is let go, the signature goes
// behind what the other wrote; Esc ends the wait instead, the reply untouched, as key 0 does.
TEST_F(PennetRoadInTerminal, ASecondSignerWaitsForTheFirstUntilItLetsGoOrEscIsPressed) {
  const std::string others = "signed elsewhere\r\n";
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "let go");
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("reply.msg", original);
    const int held = holdReplyLock(dir.file("reply.msg"));
    ASSERT_GE(held, 0);
    PtySession session(options());
    ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
    session.send("1");
    ASSERT_TRUE(session.waitForText(24, "being signed elsewhere: waiting. Esc leaves it as it is")) << session.screenText();
    if (escape) {
      session.send(keys::escape);
    } else {
      ASSERT_EQ(pwrite(held, others.data(), others.size(), static_cast<off_t>(original.size())),
                static_cast<ssize_t>(others.size()));
      close(held);
    }
    EXPECT_EQ(session.waitForExit(), 0);
    if (escape) close(held);
    EXPECT_EQ(dir.read("reply.msg"), escape ? original : original + others + "-- \r\nAlice\r\n" + bareStamp + "\r\n");
  }
}

// A resize while F10's shell has the terminal is seen when the menu comes back: the menu is drawn
// for the new size, its rows whole as far as the terminal reaches, and nothing of the old size
// stays beside or below it.
TEST_F(PennetRoadInTerminal, AResizeDuringTheShellTripRedrawsTheMenuForTheNewSize) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  writeScript(dir, "shell.sh", "echo in the shell\nwhile [ ! -e resized ]; do sleep 0.02; done\n");
  PtySession session(options({{"SHELL", dir.file("shell.sh").string()}}));
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  const std::string menuRow7 = session.rowText(7), menuRow15 = session.rowText(15);
  session.send(keys::f10);
  ASSERT_TRUE(session.waitForScreenText("in the shell")) << session.screenText();
  session.resize(20, 60);
  dir.write("resized", "");
  // A row of the 60 columns is the start of the same row at 80 columns.
  const auto startOf = [](const std::string& whole, const std::string& part) {
    return !part.empty() && whole.compare(0, part.size(), part) == 0;
  };
  ASSERT_TRUE(session.waitFor([&](const PtySession& s) {
    return startOf(menuRow7, s.rowText(7)) && s.screenText().find("in the shell") == std::string::npos;
  })) << session.screenText();
  EXPECT_TRUE(startOf(menuRow15, session.rowText(15))) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
}

// A resize while F10's shell has the terminal, in tmux, where the signal goes to the shell's own
// foreground job as a terminal sends it, and not to PENNET: when the menu comes back it is what a
// fresh start at the new size shows.
struct ResizeCase {
  const char* name;
  int rows, columns;        // at the start
  int newRows, newColumns;  // while the shell runs
};

void PrintTo(const ResizeCase& resize, std::ostream* out) { *out << resize.name; }

class ResizeDuringTheShell : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeDuringTheShell, LeavesTheMenuAsAFreshStartAtTheNewSizeDrawsIt) {
  if (!testing_support::TmuxSession::available()) GTEST_SKIP() << "tmux cannot be run";
  const ResizeCase& c = GetParam();
  testing_support::TempDir dir;
  dir.write("reply.msg", "Hello\n");
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  // A shell with job control: what it runs is a job of its own in the terminal's foreground.
  writeScript(dir, "shell.sh", "set -m\necho in the shell\nsh -c 'while [ ! -e resized ]; do sleep 0.02; done'\n");
  const auto session = [&](int rows, int columns) {
    return std::make_unique<testing_support::TmuxSession>(testing_support::TmuxOptions{
        .argv = {PENNET_BINARY, "reply.msg"},
        .workingDirectory = dir.path().string(),
        .environment = {{"SHELL", dir.file("shell.sh").string()}},
        .rows = rows,
        .columns = columns});
  };
  auto tripped = session(c.rows, c.columns);
  ASSERT_TRUE(tripped->waitForText("Select Signature")) << tripped->capture();
  tripped->sendKeys({"F10"});
  ASSERT_TRUE(tripped->waitForText("in the shell")) << tripped->capture();
  tripped->resize(c.newRows, c.newColumns);
  dir.write("resized", "");
  ASSERT_TRUE(tripped->waitForText("Select Signature")) << tripped->capture();

  auto fresh = session(c.newRows, c.newColumns);
  ASSERT_TRUE(fresh->waitForText("Select Signature")) << fresh->capture();
  const auto sameScreens = [&] { return tripped->capture(true) == fresh->capture(true); };
  for (int look = 0; look < 100 && !sameScreens(); ++look) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(tripped->capture(true), fresh->capture(true));
  tripped->sendLiteral("0");
  EXPECT_EQ(tripped->waitForExit(), 0);
}

const ResizeCase resizeCases[] = {
    {"Smaller", 25, 80, 20, 60},
    {"Larger", 20, 60, 25, 80},
    {"Wider", 24, 80, 30, 100},
};
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeDuringTheShell, testing::ValuesIn(resizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& resize) { return std::string(resize.param.name); });

// NO_COLOR: not one colour sequence, even on a true-colour terminal; the frame, the panels and the
// bars stay, told apart by reverse video, and the clock and the notice by bold.
TEST_F(PennetRoadInTerminal, NoColorDrawsEveryScreenWithoutAColour) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  dir.write("pennet.lst", "a list line\n");
  PtySession session(options({{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}));
  ASSERT_TRUE(session.waitFor([](const PtySession& s) {
    return s.cell(15, 70).character == U'╝' && s.rowText(3).find("PM") != std::string::npos;
  })) << session.screenText();
  const auto reversed = [&](int row, int column) { return session.cell(row, column).reverse; };
  EXPECT_TRUE(reversed(2, 10) && session.cell(2, 10).bold) << "the frame";
  EXPECT_TRUE(reversed(7, 18)) << "the panel's text";
  EXPECT_TRUE(reversed(14, 30)) << "the panel's inside";
  EXPECT_FALSE(reversed(1, 1)) << "the black screen around it";
  EXPECT_TRUE(!reversed(3, 59) && session.cell(3, 59).bold) << "the clock";
  session.send(keys::f1);
  ASSERT_TRUE(session.waitForText(2, "a list line")) << session.screenText();
  EXPECT_TRUE(reversed(1, 1) && reversed(25, 80)) << "the bars";
  EXPECT_FALSE(reversed(2, 1)) << "the page";
  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(testing_support::noColourAsked(session.output()));

  std::filesystem::remove(dir.file("PENNET.CFG"));
  PtySession notice(options({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(notice.waitForText(14, "N O   C O N F I G")) << notice.screenText();
  EXPECT_TRUE(notice.cell(14, 13).bold && notice.cell(14, 13).blink && !notice.cell(14, 13).reverse);
  EXPECT_EQ(notice.waitForExit(), 0);
  EXPECT_TRUE(testing_support::noColourAsked(notice.output()));
}

// Ten seconds of the program's time pass in one real second: libfaketime runs its clocks, the
// monotonic one too, and its waits ten times as fast.
std::vector<std::string> tenTimesFaster() {
  return {"env", "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=+0 x10"};
}

// With PENNET_SCREEN_READER the waiting menu sends nothing at all for ten seconds, its cursor
// visible behind the selection line; without it the clock ticks.
TEST_F(PennetRoadInTerminal, ScreenReaderMenuSendsNothingWhileItWaits) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  for (const bool reader : {true, false}) {
    SCOPED_TRACE(reader ? "set" : "unset");
    std::vector<std::string> argv = tenTimesFaster();
    argv.insert(argv.end(), {PENNET_BINARY, "reply.msg"});
    testing_support::Environment environment = fakeTimeEnvironment();
    if (reader) environment["PENNET_SCREEN_READER"] = "1";
    PtySession session({.argv = argv, .workingDirectory = dir.path().string(), .environment = environment});
    ASSERT_TRUE(session.waitFor([](const PtySession& s) { return s.cell(15, 70).character == U'╝' && s.rowText(3).find(':') != std::string::npos; }))
        << session.screenText();
    const std::size_t before = session.output().size();
    std::this_thread::sleep_for(1s);
    session.update();
    if (reader) {
      EXPECT_EQ(session.output().size(), before);
      EXPECT_EQ(session.cursor(), (std::pair{7, 62}));
      EXPECT_TRUE(session.cursorVisible());
    } else {
      EXPECT_GT(session.output().size(), before);
      EXPECT_FALSE(session.cursorVisible());
    }
    session.send("0");
    EXPECT_EQ(session.waitForExit(), 0);
  }
}

// TERM=dumb: the screens are printed as lines, each once, and not one control sequence is sent;
// the keys and the roads, and so the reply's bytes, are those of every other terminal.
TEST_F(PennetRoadInTerminal, DumbTerminalGetsLinesAndTheSameRoads) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  dir.write("pennet.lst", "first list line\nsecond list line\n");
  std::vector<std::string> argv = tenTimesFaster();
  argv.insert(argv.end(), {PENNET_BINARY, "reply.msg"});
  PtySession session({.argv = argv, .workingDirectory = dir.path().string(),
                      .environment = fakeTimeEnvironment({{"TERM", "dumb"}})});
  ASSERT_TRUE(session.waitForScreenText("[F10] Drop to DOS")) << session.screenText();
  const std::size_t menuBytes = session.output().size();
  std::this_thread::sleep_for(1s);  // ten seconds of the program's time: the clock does not tick
  session.update();
  EXPECT_EQ(session.output().size(), menuBytes);
  session.send(keys::f1);
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return s.output().find("[Commands:]") != std::string::npos; }));
  EXPECT_NE(session.output().find("first list line\r\nsecond list line\r\n"), std::string::npos);
  session.send(keys::escape);
  ASSERT_TRUE(session.waitFor([&](const PtySession& s) {
    return s.output().find("[F10] Drop to DOS", s.output().find("[Commands:]")) != std::string::npos;
  }));
  session.send("1");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), original + "-- \r\nAlice\r\n" + bareStamp + "\r\n");
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << "no control sequence at all";
}

// Bytes as a slow link delivers them: each piece after its gap.
// The terminal is asked where its cursor stands (the answer comes as input).
constexpr std::string_view cursorQuestion = "\x1b[6n";

void sendSlowly(PtySession& session, const std::vector<std::pair<std::chrono::milliseconds, std::string>>& pieces) {
  for (const auto& [gap, bytes] : pieces) {
    std::this_thread::sleep_for(gap);
    session.send(bytes);
    session.update();
  }
}

// The menu begins with a clear, so nothing is asked of the terminal before it shows. After a trip
// to the shell PENNET asks where the shell left the cursor: a terminal that answers only long
// after the question, in pieces seconds apart, gets the menu back without the answer, and no piece
// of it signs the reply.
TEST_F(PennetRoadInTerminal, ASlowAnswerToTheCursorQuestionIsNoKey) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  writeScript(dir, "shell.sh", "echo shell was here\n");
  auto slowTerminal = options({{"SHELL", dir.file("shell.sh").string()}});
  slowTerminal.answersQueries = false;
  PtySession session(slowTerminal);
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  EXPECT_EQ(session.output().find(cursorQuestion), std::string::npos) << "asked before the first screen";
  session.send(keys::f10);
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return s.output().find(cursorQuestion) != std::string::npos; }))
      << session.screenText();
  sendSlowly(session, {{0ms, "\x1b"}, {2s, "[2"}, {1200ms, "4;"}, {2s, "1R"}});
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), original);
  EXPECT_EQ(session.bells(), 0) << "no piece was taken as a key that means nothing";
}

// Right arriving as ESC, 382 ms, "[", 744 ms, "C": a key that means nothing in the menu, never
// the letter C that signs.
TEST_F(PennetRoadInTerminal, AKeySequenceWithGapsBelowASecondIsReadWhole) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  PtySession session(options());
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  sendSlowly(session, {{0ms, "\x1b"}, {382ms, "["}, {744ms, "C"}});
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), original);
}

}  // namespace
}  // namespace pennet_e2e
