// The pseudo-terminal harness itself: small shell programs whose output is known exactly, read
// back through the emulator.
#include "harness/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/temp_dir.h"

namespace testing_support {
namespace {

// The raw strings used below hand their backslashes on to the shell's printf, which turns \033
// into ESC.
PtyOptions shell(std::string script) { return {.argv = {"/bin/sh", "-c", std::move(script)}}; }

// A program that shows "ready" once its terminal is raw, so bytes sent after it arrive unchanged.
PtyOptions rawShell(const std::string& script) {
  // Raw mode also turns off output processing, so a newline moves the cursor down without
  // returning it to column 1. Tests that print more lines therefore search the whole screen text
  // instead of naming a row.
  return shell("stty raw -echo; printf ready; " + script);
}

// The octal bytes 342 225 224 are U+2554 in UTF-8. "end" fills columns 77 to 79, so that character
// lands in column 80 of row 25, the last cell, where it must not scroll the screen. Rows 4 to 24
// are blank, which gives the 21 bare newlines in the expected screen text.
TEST(PtySession, TextLandsInTheAddressedCells) {
  PtySession session(shell(R"(printf 'top\033[3;5Hhello\033[25;77Hend\342\225\224')"));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.rowText(1), "top");
  EXPECT_EQ(session.rowText(3), "    hello");
  EXPECT_EQ(session.cell(3, 5).character, U'h');
  EXPECT_EQ(session.cell(3, 4).character, U' ');
  EXPECT_EQ(session.cell(25, 80).character, U'\u2554');
  EXPECT_EQ(session.rowText(25), std::string(76, ' ') + "end\u2554");
  EXPECT_EQ(session.screenText(), "top\n\n    hello\n" + std::string(21, '\n') +
                                      std::string(76, ' ') + "end\u2554\n");
  EXPECT_EQ(session.output(), "top\x1b[3;5Hhello\x1b[25;77Hend\u2554");
}

TEST(PtySession, ColoursReadBackAsPcColourNumbers) {
  struct Case {
    const char* sgr;
    int foreground, background;
    bool blink;
  };
  // ANSI and PC numbers swap the red and blue bits: ANSI 1 is PC 4 and ANSI 3 is PC 6, while 0, 2,
  // 5 and 7 stay the same. Bright colours add 8, so 94 (ANSI 4, PC 1) gives 9. In
  // "38;2;255;255;85;5" the colour takes three components, and the last 5 is a blink of its own.
  const Case cases[] = {
      {"0", kDefaultColour, kDefaultColour, false},
      {"30", 0, kDefaultColour, false},
      {"31", 4, kDefaultColour, false},   // ANSI red is PC 4
      {"32", 2, kDefaultColour, false},
      {"33", 6, kDefaultColour, false},   // ANSI yellow is PC brown
      {"34", 1, kDefaultColour, false},   // ANSI blue is PC 1
      {"35", 5, kDefaultColour, false},
      {"36", 3, kDefaultColour, false},
      {"37", 7, kDefaultColour, false},
      {"90", 8, kDefaultColour, false},
      {"91", 12, kDefaultColour, false},
      {"93", 14, kDefaultColour, false},
      {"94", 9, kDefaultColour, false},
      {"97", 15, kDefaultColour, false},
      {"37;44", 7, 1, false},
      {"30;46", 0, 3, false},
      {"31;41", 4, 4, false},
      {"33;43", 6, 6, false},
      {"30;104", 0, 9, false},            // a bright background shows as such
      {"5;94;41", 9, 4, true},
      {"38;2;170;85;0", 6, kDefaultColour, false},     // VGA brown as true colour
      {"48;2;0;0;170", kDefaultColour, 1, false},
      {"38;2;255;255;85;5", 14, kDefaultColour, true},
      {"38;2;1;2;3", kNotAPcColour, kDefaultColour, false},
      {"38;5;16", 0, kDefaultColour, false},           // the 256-colour cube's black
      {"38;5;12", 9, kDefaultColour, false},
  };
  // Each case prints one X, so the cases read back from row 1 in column order; they must stay
  // within the row's 80 columns. The leading 0 resets what the case before it set.
  std::string script = "printf '";
  for (const Case& c : cases) script += std::string("\\033[0;") + c.sgr + "mX";
  script += "\\033[0m'";
  PtySession session(shell(script));
  ASSERT_EQ(session.waitForExit(), 0);
  int column = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SGR ") + c.sgr);
    const CellView cell = session.cell(1, column++);
    EXPECT_EQ(cell.character, U'X');
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.blink, c.blink);
  }
}

// SGR 1 must not turn red into bright red: the colour stays 4, not 12, and bold is a flag of its
// own that SGR 22 clears.
TEST(PtySession, BoldIsReportedApartFromTheColour) {
  PtySession session(shell(R"(printf '\033[1;31mB\033[22mN')"));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.cell(1, 1).bold);
  EXPECT_EQ(session.cell(1, 1).foreground, 4);
  EXPECT_FALSE(session.cell(1, 2).bold);
}

// Each head waits for one byte, which holds the screen still until the test has looked at it. The
// position is sent before the visibility change, so once the change is seen the cursor has already
// moved.
TEST(PtySession, CursorPositionAndVisibility) {
  PtySession session(rawShell(R"(printf '\033[7;12H\033[?25l'; head -c 1 >/dev/null;
                                 printf '\033[20;3H\033[?25h'; head -c 1 >/dev/null)"));
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return !s.cursorVisible(); }));
  EXPECT_EQ(session.cursor(), std::make_pair(7, 12));
  session.send("x");
  ASSERT_TRUE(session.waitFor([](const PtySession& s) { return s.cursorVisible(); }));
  EXPECT_EQ(session.cursor(), std::make_pair(20, 3));
  session.send("x");
  EXPECT_EQ(session.waitForExit(), 0);
}

// head ends after exactly nine bytes: three for F1, three for "a", CR and NUL, then one each for
// backspace, escape and the "[" cut out of the up key. The length given with "a\r\0" keeps the NUL
// in the string.
TEST(PtySession, KeysArriveAsTheBytesSent) {
  PtySession session(rawShell("head -c 9 | od -An -tx1"));
  ASSERT_TRUE(session.waitForText(1, "ready"));
  session.send(keys::f1);
  session.send(std::string("a\r\0", 3));
  session.send(keys::backspace);
  session.send(keys::escape);
  session.send(keys::up.substr(1, 1));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.screenText().find("1b 4f 50 61 0d 00 7f 1b 5b"), std::string::npos)
      << session.screenText();
}

// The answers come back as the program's input. The cursor stands at row 3, column 7, so the first
// is ESC [ 3 ; 7 R, the six bytes head reads. Without an answer head would go on waiting and the
// text would not appear.
TEST(PtySession, TheEmulatorAnswersCursorPositionAndAttributeQueries) {
  PtySession session(rawShell(R"(printf '\033[3;7H\033[6n'; head -c 6 | od -An -tx1;
                                 printf '\033[c'; head -c 7 | od -An -tx1)"));
  ASSERT_TRUE(session.waitForScreenText("1b 5b 33 3b 37 52")) << session.screenText();
  ASSERT_TRUE(session.waitForScreenText("1b 5b 3f")) << session.screenText();  // ESC [ ? ...
  EXPECT_EQ(session.waitForExit(), 0);
}

// A BEL that ends a title sequence is not a bell. Of the four BELs sent, two close the titles, and
// the one before and the one after the x are counted.
TEST(PtySession, TitleAndBells) {
  PtySession session(shell(R"(printf '\033]2;First\007\033]0;Second title\007\007x\007')"));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.title(), "Second title");
  EXPECT_EQ(session.bells(), 2);
  EXPECT_EQ(session.rowText(1), "x");
}

TEST(PtySession, ExitStatusAndSignalsAreReported) {
  struct Case {
    const char* script;
    int status;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession session(shell(c.script));
    EXPECT_EQ(session.waitForExit(), c.status);
    EXPECT_EQ(session.exitStatus(), c.status);
  }
}

TEST(PtySession, SignalsSentToTheProgramEndIt) {
  PtySession session(shell("printf ready; exec sleep 30"));
  ASSERT_TRUE(session.waitForText(1, "ready"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// The fields read are the process id, the name in parentheses and the state; the name must hold no
// blank, as with sh and sleep. A missing file means the process is gone, and Z means it is dead
// but not yet reaped.
bool processGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  return !(stat >> pidField >> name >> state) || state == "Z";
}

TEST(PtySession, AHangingProgramTimesOutAndIsKilledWithWhatItStarted) {
  pid_t program = 0;
  pid_t started = 0;
  {
    // $! is the background sleep's process id. The "." after it shows that the whole number has
    // arrived, and std::stoi stops there.
    PtySession session(shell("sleep 30 & printf 'started %d.' $!; wait"));
    ASSERT_TRUE(session.waitForText(1, "."));
    started = std::stoi(session.rowText(1).substr(std::string("started ").size()));
    program = session.pid();
    EXPECT_EQ(session.waitForExit(20ms), std::nullopt);
    EXPECT_EQ(session.exitStatus(), std::nullopt);
  }
  // No waiting here: the session's own program must be dead by the time the session is destroyed.
  EXPECT_TRUE(processGone(program));
  // The background sleep is killed too; init may take a moment to reap it.
  PtySession watcher(shell("exit 0"));
  EXPECT_TRUE(watcher.waitFor([&](const PtySession&) { return processGone(started); }));
}

TEST(PtySession, AWaitEndsAtOnceWhenTheProgramHasEndedWithoutTheText) {
  PtySession session(shell("printf something"));
  EXPECT_FALSE(session.waitForText(1, "never", 60s));  // would hang the suite if it waited
  // The failed wait has already collected the exit status, without a call to waitForExit.
  EXPECT_EQ(session.exitStatus(), 0);
}

TEST(PtySession, ResizeReachesTheProgramAndTheEmulator) {
  // stty asks the terminal for its size only after the byte arrives, so it sees the size set by
  // resize; rows() and columns() check the session's own idea of it.
  PtySession session(rawShell("head -c 1 >/dev/null; stty size"));
  ASSERT_TRUE(session.waitForText(1, "ready"));
  session.resize(30, 100);
  session.send("x");
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.rows(), 30);
  EXPECT_EQ(session.columns(), 100);
  EXPECT_NE(session.screenText().find("30 100"), std::string::npos) << session.screenText();
}

TEST(PtySession, EnvironmentIsCleanWithOverridesAndWorkingDirectory) {
  TempDir directory;
  setenv("COLORTERM", "truecolor", 1);
  // The sh delimiter is needed because the script itself holds )", which would end a plain raw
  // string. ${COLORTERM-none} prints "none" only when the variable is unset, so the value set in
  // the test's own environment must not have reached the program.
  PtySession session({.argv = {"/bin/sh", "-c",
                               R"sh(printf '%s|%s|%s|%s|%s' "$TERM" "$LANG" "${COLORTERM-none}" )sh"
                               R"sh("$EXTRA" "$(pwd -P)")sh"},
                      .workingDirectory = directory.path().string(),
                      .environment = {{"EXTRA", "given"}, {"LANG", "C"}}});
  unsetenv("COLORTERM");
  ASSERT_EQ(session.waitForExit(), 0);
  const std::string expected = "xterm-256color|C|none|given|" +
                               std::filesystem::canonical(directory.path()).string();
  // A long TMPDIR wraps the directory onto the next rows.
  std::string shown = session.screenText();
  std::erase(shown, '\n');
  EXPECT_EQ(shown.substr(0, expected.size()), expected);
}

TEST(PtySession, AProgramThatCannotStartEndsWith127) {
  // The constructor does not throw for a missing program; the failure shows as the exit status and
  // as a message on the screen.
  PtySession session({.argv = {"/nonexistent/program"}});
  EXPECT_EQ(session.waitForExit(), 127);
  EXPECT_NE(session.screenText().find("cannot start /nonexistent/program"), std::string::npos);
}

TEST(PtySession, TerminalModesShowWhatTheProgramSet) {
  PtySession session(shell("stty -echo -icanon; printf ready; exec sleep 30"));
  ASSERT_TRUE(session.waitForText(1, "ready"));
  const termios modes = session.terminalModes();
  EXPECT_EQ(modes.c_lflag & ECHO, 0u);
  EXPECT_EQ(modes.c_lflag & ICANON, 0u);
  // The script leaves ISIG alone, so it is still set, which raw mode would have cleared.
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
}

}  // namespace
}  // namespace testing_support
