// The console on a real terminal: the console driver in a pseudo-terminal read by libvterm (and
// once inside tmux), compared cell by cell with the screen model the same script builds; and the
// scripted stand-in through pipes.

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/testing/memory_terminal.h"
#include "console/screen_text.h"
#include "console/screen.h"
#include "tests/driver/driver_script.h"
#include "harness/program_run.h"
#include "tests/support/cell_look.h"
#include "harness/pty_session.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;
using testing_support::CellView;
using testing_support::PtyOptions;
using testing_support::PtySession;
using Script = std::vector<std::string>;

std::vector<std::string> driverArgv(const Script& script) {
  std::vector<std::string> argv{TEST_DRIVER_BINARY};
  argv.insert(argv.end(), script.begin(), script.end());
  return argv;
}

// The screen the script builds, as the driver's console holds it (a fresh terminal answers that
// its cursor is at the top-left).
console::Screen modelOf(const Script& script) {
  console::Screen screen;
  screen.startAt(1, 1);
  for (const driver::Command& command : driver::parseScript(script)) driver::applyToScreen(screen, command);
  return screen;
}

char32_t decodeUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  if (bytes.size() == 1) return byte(0);
  if (bytes.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

std::string describe(const CellView& cell) {
  return "U+" + std::to_string(static_cast<unsigned>(cell.character)) + " fg " + std::to_string(cell.foreground) +
         " bg " + std::to_string(cell.background) + (cell.blink ? " blink" : "");
}

// Where the emulator's top-left rows x columns differ from the model: empty when they agree. The
// harness's terminal has 256 colours unless a test says otherwise.
std::string differences(const PtySession& session, const console::Screen& model, int rows, int columns,
                        bool sixteenColours = false) {
  std::string found;
  int count = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const console::Cell& expected = model.cell(row, column);
      CellView want;
      want.character = decodeUtf8(console::glyphUtf8(expected.character));
      const auto colours = testing_support::shownColours(expected.attribute, sixteenColours);
      want.foreground = colours.foreground;
      want.background = colours.background;
      want.blink = (expected.attribute & 0x80) != 0;
      const CellView got = session.cell(row, column);
      if (testing_support::lookOf(got.character, got.foreground, got.background, got.blink) !=
          testing_support::lookOf(want.character, want.foreground, want.background, want.blink)) {
        if (++count <= 5) {
          found += "(" + std::to_string(row) + "," + std::to_string(column) + ") shows " + describe(got) +
                   ", model " + describe(want) + "\n";
        }
      }
    }
  }
  if (count > 5) found += "... " + std::to_string(count) + " cells differ\n";
  return found;
}

std::pair<int, int> shownCursor(const console::Screen& model) {
  return {model.row(), std::min(model.column(), console::screenColumns)};
}

// Waits until the emulator shows the model in the top-left rows x columns; the failure message
// names the cells that differ.
void expectShows(PtySession& session, const console::Screen& model, int rows = 25, int columns = 80) {
  session.waitFor([&](const PtySession& s) { return differences(s, model, rows, columns).empty(); }, 3s);
  EXPECT_EQ(differences(session, model, rows, columns), "") << session.screenText();
}

// --- The screen as the terminal shows it ----------------------------------------------------

struct ScreenCase {
  const char* name;
  Script script;
  friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }
};

std::string sixteenColours() {
  std::string lines = "clear\n";
  for (int background = 0; background < 8; ++background) {
    lines += "place " + std::to_string(background + 1) + " 1\n";
    for (int foreground = 0; foreground < 32; ++foreground) {
      lines += "colours " + std::to_string(foreground) + " " + std::to_string(background) + "\nprint #\n";
    }
  }
  return lines;
}

const ScreenCase screenCases[] = {
    {"MenuFrame",
     {"colours 14 1", "clear", "frame 10 70 2 15", "colours 15 1", "centred 4 Signature files",
      "colours 30 1", "centred 6 blinking yellow", "colours 7 9", "place 20 5", "print white on blue",
      "place 25 1 hidden", "print bottom row\\xC9"}},
    {"GlyphsOfEveryKind",
     {"clear", "print \\x01\\x02\\x03\\x04\\x05\\x06\\x08\\x0E\\x0F\\x10\\x11\\x12\\x18\\x19\\x1A\\x1B\\x7F",
      "place 2 1", "print \\xB0\\xB1\\xB2\\xDB\\xC9\\xCD\\xBB\\xBA\\xC8\\xBC\\xE1\\xF8\\xFB\\xFE\\xFF\\x00|",
      "place 3 1", "print tab\\x09stop\\x1Cright", "show"}},
    {"ScrollingWindow",
     {"colours 2 0", "clear", "window 5 10", "colours 0 7", "println one", "println two", "println three",
      "println four", "println five", "println six", "println seven", "println eight", "fullwindow",
      "place 25 1", "print 12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "place 24 79 shown"}},
    {"EveryColour", {sixteenColours()}},
};

class ConsoleScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ConsoleScreen, TerminalShowsTheModelCellByCell) {
  Script script = GetParam().script;
  const console::Screen model = modelOf(script);
  script.push_back("poll");
  PtySession session({.argv = driverArgv(script)});
  expectShows(session, model);
  EXPECT_EQ(session.cursor(), shownCursor(model));
  EXPECT_EQ(session.cursorVisible(), model.cursorShown());
  session.send("q");
  EXPECT_EQ(session.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConsoleScreen, ::testing::ValuesIn(screenCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ConsoleScreenEnvironment, TrueColourTerminalShowsTheSameColours) {
  Script script = screenCases[3].script;
  const console::Screen model = modelOf(script);
  PtySession session({.argv = driverArgv(script), .environment = {{"COLORTERM", "truecolor"}}});
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.output().find(";38;2;"), std::string::npos);
  EXPECT_EQ(differences(session, model, 25, 80), "");
}

TEST(ConsoleScreenEnvironment, LocaleWithoutUtf8GetsAsciiOnly) {
  PtySession session({.argv = driverArgv(screenCases[0].script), .environment = {{"LANG", "C"}}});
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.waitForScreenText("Signature files"));
  EXPECT_TRUE(std::all_of(session.output().begin(), session.output().end(),
                          [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }));
}

TEST(ConsoleScreenEnd, LastScreenStaysWithTheCursorShownOnAFreshLineBelowIt) {
  const Script script{"colours 15 4", "clear", "place 10 20 hidden", "print last words"};
  const console::Screen model = modelOf(script);
  PtySession session({.argv = driverArgv(script)});
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(differences(session, model, 25, 80), "");
  EXPECT_EQ(session.cursor(), (std::pair{11, 1}));
  EXPECT_TRUE(session.cursorVisible());
}

TEST(ConsoleScreenEnd, ChildOutputStaysAndPrintingGoesOnWhereTheChildLeftTheCursor) {
  PtySession session({.argv = driverArgv({"clear", "print AB", "run printf child", "print X", "poll"})});
  EXPECT_TRUE(session.waitForText(1, "ABchildX")) << session.screenText();
  session.send("q");
  EXPECT_EQ(session.waitForExit(), 0);
}

// A child that leaves the cursor below the window gets the line end that follows there. On row 25
// the window's rows move up by one on the terminal too; below the grid of a taller terminal they
// stay. Either way what the child printed is not painted over.
TEST(ConsoleScreenEnd, ChildOutputStaysWhenTheChildLeavesTheCursorBelowTheWindow) {
  const struct {
    const char* name;
    int terminalRows;
    const char* childCursorRow;
    const char* firstRow;
    int keptRow;
  } cases[] = {
      {"on row 25", 25, "25", "", 4},
      {"below the grid", 40, "35", "AB", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string child = std::string("run printf '\\033[5;1Hkept\\033[") + c.childCursorRow + ";1Hlast'";
    PtySession session({.argv = driverArgv({"clear", "print AB", child, "print X", "end"}), .rows = c.terminalRows});
    ASSERT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.rowText(1), c.firstRow) << session.screenText();
    EXPECT_EQ(session.rowText(c.keptRow), "kept") << session.screenText();
    EXPECT_EQ(session.rowText(24), "X") << session.screenText();
    EXPECT_EQ(session.rowText(std::atoi(c.childCursorRow)), "last") << session.screenText();
  }
}

// --- Keys -------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::string_view bytes;
  const char* codes;
};

const KeyCase keyCases[] = {
    {"Enter", "\r", "[13]"},
    {"BackspaceAsDel", "\x7f", "[8]"},
    {"CtrlC", "\x03", "[3]"},
    {"CtrlS", "\x13", "[19]"},
    {"CtrlZ", "\x1a", "[26]"},
    {"Letter", "a", "[97]"},
    {"Up", "\x1b[A", "[0 72]"},
    {"F1", "\x1bOP", "[0 59]"},
    {"F10", "\x1b[21~", "[0 68]"},
    {"ShiftF1", "\x1b[1;2P", "[0 84]"},
    {"HomeVt220", "\x1b[1~", "[0 71]"},
    {"PageDown", "\x1b[6~", "[0 81]"},
    {"Delete", "\x1b[3~", "[0 83]"},
    {"F1LinuxConsole", "\x1b[[A", "[0 59]"},
    {"AltX", "\x1bx", "[0 45]"},
    {"LoneEscape", "\x1b", "[27]"},
    {"LetterAfterLoneEscape", "b", "[98]"},
};

TEST(ConsoleKeys, TerminalBytesArriveAsPcKeyTexts) {
  Script script{"clear"};
  for (std::size_t i = 0; i < std::size(keyCases); ++i) script.insert(script.end(), {"poll", "println"});
  PtySession session({.argv = driverArgv(script)});
  // Keys typed before the program has the terminal in its mode would be cooked by the line discipline.
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return (s.terminalModes().c_lflag & ICANON) == 0; }));
  int row = 1;
  for (const KeyCase& key : keyCases) {
    session.send(key.bytes);
    EXPECT_TRUE(session.waitForText(row, key.codes, 2s)) << key.name << "\n" << session.screenText();
    ++row;
  }
  EXPECT_EQ(session.waitForExit(), 0);
}

// --- Terminal size ----------------------------------------------------------------------------

Script fullGrid() {
  Script script{"colours 15 1", "clear", "frame 10 70 2 15", "centred 4 a framed menu"};
  for (int row = 16; row <= 24; ++row) {
    std::string line;
    for (int column = 1; column <= 80; ++column) line += static_cast<char>('A' + (row + column) % 26);
    script.push_back("place " + std::to_string(row) + " 1");
    script.push_back("print " + line);
  }
  const std::string lastRow = "row 25 ends in column 80 ->";
  script.insert(script.end(), {"place 25 1", "print " + lastRow + std::string(80 - lastRow.size() - 1, '.') + "X"});
  return script;
}

TEST(ConsoleSize, SmallerTerminalShowsTheTopLeftUngarbledAndAResizeRedrawsAll) {
  Script script = fullGrid();
  const console::Screen model = modelOf(script);
  script.push_back("poll");
  PtySession session({.argv = driverArgv(script), .rows = 20, .columns = 60});
  expectShows(session, model, 20, 60);

  session.resize(25, 80);
  expectShows(session, model, 25, 80);
  session.send("q");
  EXPECT_EQ(session.waitForExit(), 0);
}

// --- The terminal restored --------------------------------------------------------------------

termios freshTerminalModes() {
  PtySession idle({.argv = {"/bin/sh", "-c", "exec sleep 30"}});
  return idle.terminalModes();
}

void expectSameModes(const termios& got, const termios& want) {
  EXPECT_EQ(got.c_iflag, want.c_iflag);
  EXPECT_EQ(got.c_oflag, want.c_oflag);
  EXPECT_EQ(got.c_lflag, want.c_lflag);
  EXPECT_EQ(got.c_cflag, want.c_cflag);
  EXPECT_EQ(got.c_cc[VMIN], want.c_cc[VMIN]);
  EXPECT_EQ(got.c_cc[VTIME], want.c_cc[VTIME]);
}

struct EndCase {
  const char* name;
  int signal;              // 0: the last command ends the program instead
  const char* lastCommand;
  int exitCode;
  friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

const EndCase endCases[] = {
    {"Sigterm", SIGTERM, "poll", 128 + SIGTERM},
    {"Sighup", SIGHUP, "poll", 128 + SIGHUP},
    {"Sigint", SIGINT, "poll", 128 + SIGINT},
    {"Sigquit", SIGQUIT, "poll", 128 + SIGQUIT},  // ends by the signal itself, after the restore
    {"RunTimeError", 0, "place 30 1", 255},
    {"ExitPastTheProgramsEnd", 0, "exit 3", 3},
    {"UncaughtException", 0, "throw", 128 + SIGABRT},
};

class ConsoleRestore : public ::testing::TestWithParam<EndCase> {};

TEST_P(ConsoleRestore, TerminalModeAndCursorComeBack) {
  const rlimit noCoreDump{0, 0};
  setrlimit(RLIMIT_CORE, &noCoreDump);
  const termios before = freshTerminalModes();
  const EndCase& end = GetParam();
  const Script script{"colours 14 1", "clear", "centred 12 still here", "poll", end.lastCommand};
  PtySession session({.argv = driverArgv(script)});
  ASSERT_TRUE(session.waitForText(12, "still here")) << session.screenText();
  EXPECT_FALSE(session.terminalModes().c_lflag & ECHO);
  EXPECT_FALSE(session.cursorVisible());
  if (end.signal != 0) {
    session.signal(end.signal);
  } else if (end.exitCode != 255) {
    session.send("k");
  } else {
    session.send("k");
    ASSERT_TRUE(session.waitForScreenText("Hit any key")) << session.screenText();
    EXPECT_NE(session.screenText().find("Illegal function call"), std::string::npos);
    // Keys pressed in the first moments of the report are dropped: press until one is taken.
    for (int press = 0; press < 20 && !session.waitForExit(100ms); ++press) session.send("k");
  }
  EXPECT_EQ(session.waitForExit(), end.exitCode) << session.screenText();
  expectSameModes(session.terminalModes(), before);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(session.waitForText(12, "still here"));
}

INSTANTIATE_TEST_SUITE_P(Ends, ConsoleRestore, ::testing::ValuesIn(endCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The state letter of a process in /proc (R, S, T for stopped, ...).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The first child of a process, as /proc lists it; 0 when it has none (yet).
pid_t firstChild(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// A stop from outside, under a shell with job control as a user's is: SIGTSTP gives the terminal
// back as it was found while the program is stopped (SIGSTOP cannot be caught); after "fg" the
// program's mode comes back and the screen is drawn again, after either stop.
TEST(ConsoleStop, TheTerminalIsRestoredWhileStoppedAndTheScreenDrawnAgainAfter) {
  const termios before = freshTerminalModes();
  std::string driver;
  for (const std::string& word : driverArgv({"colours 14 1", "clear", "centred 12 still here", "poll"})) {
    driver += "'" + word + "' ";
  }
  for (int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop == SIGTSTP ? "SIGTSTP" : "SIGSTOP");
    PtySession session({.argv = {"bash", "-c", "set -m; " + driver + "; read line; fg"}});
    ASSERT_TRUE(session.waitForText(12, "still here")) << session.screenText();
    pid_t program = 0;
    ASSERT_TRUE(session.waitFor([&](const PtySession& s) { return (program = firstChild(s.pid())) != 0; }));
    kill(program, stop);
    ASSERT_TRUE(session.waitFor([&](const PtySession&) { return processState(program) == 'T'; }));
    if (stop == SIGTSTP) {
      ASSERT_TRUE(session.waitFor([&](const PtySession& s) { return s.cursorVisible(); }));
      expectSameModes(session.terminalModes(), before);
    }
    const std::size_t drawn = occurrences(session.output(), "still here");
    session.send("\n");  // the shell's read, then fg
    ASSERT_TRUE(session.waitFor([&](const PtySession& s) {
      return processState(program) != 'T' && (s.terminalModes().c_lflag & ECHO) == 0 &&
             occurrences(s.output(), "still here") > drawn && !s.cursorVisible();
    })) << session.screenText();
    session.send("k");
    EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
    // The shell keeps the modes it found at the stop as its own: after SIGSTOP those are raw.
    if (stop == SIGTSTP) expectSameModes(session.terminalModes(), before);
  }
}

// --- Only one side a terminal -----------------------------------------------------------------

TEST(ConsoleHalfTerminal, KeyboardTerminalWithOutputToAPipe) {
  const termios before = freshTerminalModes();
  PtySession session({.argv = {"/bin/sh", "-c", "\"$0\" 'print keys:' poll poll | sed 's/^/piped /'", TEST_DRIVER_BINARY}});
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return (s.terminalModes().c_lflag & ICANON) == 0; }));
  session.send("\x1b[B");
  session.send("z");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.screenText().find("piped keys:[0 80][122]"), std::string::npos) << session.screenText();
  expectSameModes(session.terminalModes(), before);
}

TEST(ConsoleHalfTerminal, ScreenTerminalWithKeysFromAPipe) {
  PtySession session({.argv = {"/bin/sh", "-c", "printf 'a\\033[A' | \"$0\" clear 'place 5 1' poll poll 'place 30 1'",
                               TEST_DRIVER_BINARY}});
  // Not interactive: the report asks for no key, and the screen shows what was drawn.
  EXPECT_EQ(session.waitForExit(), 255);
  EXPECT_TRUE(session.waitForText(5, "[97][0 72]")) << session.screenText();
  EXPECT_TRUE(session.waitForScreenText("Illegal function call")) << session.screenText();
  EXPECT_EQ(session.screenText().find("Hit any key"), std::string::npos) << session.screenText();
}

// --- Inside tmux ------------------------------------------------------------------------------

TEST(ConsoleTmux, KeysAndScreenThroughTmux) {
  if (!testing_support::TmuxSession::available()) GTEST_SKIP() << "tmux cannot be run";
  testing_support::TmuxSession tmux(
      {.argv = driverArgv({"clear", "centred 5 inside tmux", "place 7 1", "poll", "poll", "poll"})});
  ASSERT_TRUE(tmux.waitForText("inside tmux")) << tmux.capture();
  tmux.sendKeys({"Up"});
  tmux.sendKeys({"Escape"});
  EXPECT_TRUE(tmux.waitForText("[0 72][27]")) << tmux.capture();
  // Compared while the program runs: once it ends, tmux adds its own line below the screen.
  const std::string model = console::screenText(modelOf({"clear", "centred 5 inside tmux"}));
  EXPECT_EQ(tmux.capture().substr(0, model.size()), model);
  tmux.sendLiteral("q");
  EXPECT_EQ(tmux.waitForExit(), 0);
}

// tmux announces 256 colours (tmux-256color): the white frame on light grey keeps the PC's
// contrast there, through the 256-colour palette's white and its #A8A8A8 grey.
TEST(ConsoleTmux, FrameColoursThroughTmux) {
  if (!testing_support::TmuxSession::available()) GTEST_SKIP() << "tmux cannot be run";
  testing_support::TmuxSession tmux(
      {.argv = driverArgv({"colours 0 7", "clear", "colours 15 7", "frame 10 70 2 6", "centred 4 framed", "poll"})});
  ASSERT_TRUE(tmux.waitForText("framed")) << tmux.capture();
  const std::string shown = tmux.capture(true);
  EXPECT_NE(shown.find("38;5;231"), std::string::npos) << shown;
  EXPECT_NE(shown.find("48;5;248"), std::string::npos) << shown;
  tmux.sendLiteral("q");
  EXPECT_EQ(tmux.waitForExit(), 0);
}

// --- Scripted, through pipes ------------------------------------------------------------------

testing_support::ProgramResult runThroughPipes(const Script& script, std::string keys) {
  return testing_support::runProgram({.argv = driverArgv(script), .input = std::move(keys)});
}

TEST(ConsoleScripted, FinalScreenIsWrittenAsText) {
  const Script script{"colours 14 1", "clear", "frame 10 70 2 6", "centred 4 Hello", "place 9 3", "print \\x01 glyph"};
  const auto run = runThroughPipes(script, "");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, console::screenText(modelOf(script)));
}

TEST(ConsoleScripted, KeysComeFromStandardInput) {
  const auto run = runThroughPipes({"poll", "poll", "poll", "poll", "poll"}, "\x1b[Ax\n\r\x1b");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "[0 72][120][13][13][27]\n");
}

TEST(ConsoleScripted, InputThatRunsOutEndsWithError62OnStandardError) {
  const auto run = runThroughPipes({"print waiting", "poll"}, "");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.errors.find("Input past end of file"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Hit any key"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output, "waiting\n");
}

}  // namespace
