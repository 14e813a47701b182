// The real pennet in a pseudo-terminal read by a terminal emulator: what the user sees, and what
// the reply holds afterwards.
#include <gtest/gtest.h>

#include "tests/e2e/finisher_e2e_support.h"
#include "tests/support/cell_look.h"
#include "tests/support/pty_session.h"

namespace pennet_e2e {
namespace {

using testing_support::PtySession;
namespace keys = testing_support::keys;

class PennetRoadInTerminal : public ::testing::Test {
 protected:
  PennetRoadInTerminal() {
    dir.write("reply.msg", original);
    dir.write("PENNET.001", "-- \nAlice\n");
  }
  testing_support::PtyOptions options(testing_support::Environment environment = {}) {
    std::vector<std::string> argv = frozenClock;
    argv.insert(argv.end(), {PENNET_BINARY, "reply.msg"});
    return {.argv = argv, .workingDirectory = dir.path().string(), .environment = fakeTimeEnvironment(std::move(environment))};
  }

  testing_support::TempDir dir;
  const std::string original = "Hello Bob,\r\nsee you.\r\n";
};

TEST_F(PennetRoadInTerminal, MainScreenInItsColours) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\nCLOCK=14,1\n");
  PtySession session(options());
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
      {2, 10, U'╔', 15, 7}, {2, 70, U'╗', 15, 7}, {15, 10, U'╚', 15, 7}, {15, 70, U'╝', 15, 7},
      {15, 40, U'═', 15, 7}, {8, 10, U'║', 15, 7}, {2, 32, U'[', 1, 7},  {7, 18, U'S', 1, 7},
      {8, 28, U'[', 1, 7},   {10, 19, U'P', 1, 7}, {12, 32, U'[', 1, 7}, {14, 40, U' ', 1, 7},
      {3, 59, U'0', 14, 1},  {3, 69, U'M', 14, 1}, {1, 1, U' ', 0, 0},   {20, 40, U' ', 0, 0},
  };
  for (const auto& c : cells) {
    const auto cell = session.cell(c.row, c.column);
    EXPECT_EQ(testing_support::lookOf(cell.character, cell.foreground, cell.background, false),
              testing_support::lookOf(c.character, c.foreground, c.background, false))
        << c.row << "," << c.column << " shows U+" << static_cast<unsigned>(cell.character) << " fg " << cell.foreground
        << " bg " << cell.background;
  }
  EXPECT_FALSE(session.cursorVisible());
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(dir.read("reply.msg"), original);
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

}  // namespace
}  // namespace pennet_e2e
