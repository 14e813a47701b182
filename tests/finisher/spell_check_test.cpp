// The spell-checker offer: its panel, its keys, the command it runs, and the exit sequence.
#include <cstdio>

#include "console/dos_path.h"
#include "tests/finisher/pennet_fixture.h"
#include "tests/support/host_only.h"

namespace pennet_testing {
namespace {

using namespace std::chrono_literals;

class SpellCheck : public PennetRun {
 protected:
  SpellCheck() {
    configure("checker -c\n;\n;\n;\n;\n");
    dir.write("reply.msg", "Hi\n");
  }
  // The commands run through the shell, in order.
  std::vector<std::string> commands() const {
    std::vector<std::string> run;
    for (const auto& argv : platform.children) {
      if (argv.size() == 3 && argv[1] == "-c") run.push_back(argv[2]);
    }
    return run;
  }
};

TEST_F(SpellCheck, PanelAsAPicture) {
  terminal.type("0");
  terminal.typeAt(100ms, "N");  // the panel waits, so it is shown
  EXPECT_EQ(runPennet(), 0);
  ASSERT_FALSE(terminal.presented.empty());
  const auto& panel = terminal.presented.back();
  const std::vector<std::string> expectedPicture = {
      "",
      "",
      "",
      "                   ╔════════[ Pennet Spell Shell ]═════════╗",
      "                   ║                                       ║",
      "                   ║         Run Spell Checker ?           ║",
      "                   ║                                       ║",
      "                   ║              y / [ N ]                ║",
      "                   ║                                       ║",
      "                   ║   Y runs the checker on your reply    ║",
      "                   ║    N or ENTER finishes without it     ║",
      "                   ╚═══════════════════════════════════════╝",
  };
  expectRows(pictureOf(panel), expectedPicture, "picture");
  // . black, b blue on grey; the menu is gone
  const std::vector<std::string> expectedColours = {
      "",
      "",
      "",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "...................bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
  };
  expectRows(attributeMapOf(panel, {{0x00, '.'}, {0x71, 'b'}}), expectedColours, "colours");
  EXPECT_FALSE(panel.cursorShown());
}

TEST_F(SpellCheck, OnlyYesRunsAndOnlyYesNoOrEnterLeave) {
  POSIX_HOST_ONLY();
  const struct {
    std::vector<console::Text> keys;
    bool runs;
  } cases[] = {
      {{"Y"}, true},
      {{"y"}, true},
      {{"N"}, false},
      {{"n"}, false},
      {{enter}, false},
      {{escape, f1, up, f10, "A", "5", " ", "0", "y"}, true},
      {{escape, f1, up, "q", "N"}, false},
  };
  for (const auto& c : cases) {
    platform.children.clear();
    terminal.type("0");
    terminal.type(c.keys);
    EXPECT_EQ(runPennet(), 0) << c.keys.back() << terminal.report();
    EXPECT_EQ(commands().size(), c.runs ? 1u : 0u) << c.keys.back();
    EXPECT_EQ(terminal.bells(), 0);
  }
}

TEST_F(SpellCheck, RunsOnTheFinishedReplyThenClearsAndEnds) {
  std::string seen;
  platform.onChild = [&](const std::vector<std::string>&) { seen = reply(); };
  dir.write("PENNET.001", "sig\n");
  typeKeys({"1", "Y"});
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(seen, "Hi\nsig\n*Pennet 2.0 * \n");  // complete and closed before the checker starts
  const auto& end = finalScreen();
  EXPECT_EQ(end.cell(6, 30), (console::Cell{' ', 0x07}));
  EXPECT_EQ(end.foreground(), 7);
  EXPECT_EQ(end.background(), 0);
  EXPECT_TRUE(end.cursorShown());
  EXPECT_EQ(end.row(), 1);
  EXPECT_EQ(end.column(), 1);
}

// A checker that is missing or fails (a non-zero status) leaves its output in view with a line
// under it, which a person at the terminal reads before the screen is cleared; without a person
// the run goes on at once. The reply keeps its signature either way.
TEST_F(SpellCheck, FailingCheckerIsSeenAndTheReplyStaysSigned) {
  dir.write("PENNET.001", "sig\n");
  const std::string line = "The spell check did not run to the end. Press any key.";
  const struct {
    bool person;
    int childRow, childColumn;  // where the checker's output left the cursor
    int lineRow;
  } cases[] = {{true, 20, 1, 20}, {true, 18, 30, 19}, {false, 20, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "person " << c.person << ", checker left the cursor in row " << c.childRow);
    dir.write("reply.msg", "Hi\n");
    terminal.presented.clear();
    platform.childOutcome = console::ChildOutcome::failed;
    terminal.setInteractive(c.person);
    terminal.setCursorAfterChild(c.childRow, c.childColumn);
    typeKeys({"1", "Y"});
    const auto start = terminal.clock();
    if (c.person) terminal.typeAt(start + 60s, "x");  // nothing but a key ends the wait
    EXPECT_EQ(runPennet(), 0) << terminal.report();
    EXPECT_EQ(reply(), "Hi\nsig\n*Pennet 2.0 * \n");
    EXPECT_EQ(terminal.clock() - start >= 60s, c.person) << "waits for a key only with a person there";
    EXPECT_EQ(finalScreen().cell(20, 1), (console::Cell{' ', 0x07})) << "then the exit sequence";
    if (!c.person) continue;
    ASSERT_FALSE(terminal.presented.empty());
    const auto& beforeTheEnd = terminal.presented.back();
    EXPECT_EQ(textAt(beforeTheEnd, c.lineRow, 1, static_cast<int>(line.size())), line);
    EXPECT_EQ(attributeAt(beforeTheEnd, c.lineRow, 1), 0x07);
  }
}

// The checker alone learns where the signature starts: the byte offset in the reply as written,
// behind the line end PENNET added to an unended last line and where an end-of-file mark stood.
TEST_F(SpellCheck, TheCheckerIsToldWhereTheSignatureStarts) {
  dir.write("PENNET.001", "-- \nAlice\n");
  const struct {
    const char* name;
    std::string original;
    std::size_t signedFrom;
  } cases[] = {
      {"line feeds", "Hi\nBob\n", 7},
      {"no last line end", "Hi\nBob", 7},
      {"carriage returns", "Hi\r\nBob\r\n", 9},
      {"end-of-file mark", std::string("Hi\r\n\x1a\0", 6), 4},
      {"empty", "", 0},
  };
  std::string seen;
  platform.onChild = [&](const std::vector<std::string>&) { seen = reply(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("reply.msg", c.original);
    platform.childEnvironments.clear();
    typeKeys({"1", "Y"});
    EXPECT_EQ(runPennet(), 0) << terminal.report();
    ASSERT_EQ(platform.childEnvironments.size(), 1u);
    const console::ChildEnvironment expected = {{"PENNET_SIGNED_FROM", std::to_string(c.signedFrom)}};
    EXPECT_EQ(platform.childEnvironments[0], expected);
    EXPECT_TRUE(seen.substr(c.signedFrom).starts_with("-- ")) << seen;
    EXPECT_EQ(seen.substr(0, c.signedFrom), c.original.substr(0, std::min(c.original.size(), c.signedFrom)) +
                                                 (c.original.ends_with("Bob") ? "\n" : ""));
  }
  // Without a signature nothing was appended, and nothing is told.
  platform.childEnvironments.clear();
  typeKeys({"0", "Y"});
  EXPECT_EQ(runPennet(), 0);
  ASSERT_EQ(platform.childEnvironments.size(), 1u);
  EXPECT_TRUE(platform.childEnvironments[0].empty());
}

TEST_F(SpellCheck, SwitchedOffSkipsThePanel) {
  configure(";checker\n;\n;\n;\n;\n");
  terminal.type("0");
  EXPECT_EQ(runPennet(), 0);  // no further key was needed
  EXPECT_TRUE(platform.children.empty());
  EXPECT_EQ(textAt(finalScreen(), 6, 30, 19), std::string(19, ' '));
  EXPECT_TRUE(finalScreen().cursorShown());
}

// The command goes through a real shell: the checker gets exactly the reply's host path as one
// word, whether the reply is named by its host path (nothing in that name runs) or by its DOS path
// with the drive.
TEST_F(SpellCheck, ReplyPathReachesTheCheckerAsOneWord) {
  POSIX_HOST_ONLY();
  const std::string awkward = "it's `touch ran` $(touch ran) a b.txt";
  dir.write(awkward, "Hi\n");
  configure("printf %s\n;\n;\n;\n;\n");
  const struct {
    std::string given;
    std::string reply;
  } cases[] = {
      {awkward, awkward},
      {console::dosDirectoryOf(dir.path().string()) + "\\REPLY.MSG", "reply.msg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    platform.children.clear();
    platform.args = {c.given};
    typeKeys({"0", "Y"});
    EXPECT_EQ(runPennet(), 0) << terminal.report();
    ASSERT_EQ(commands().size(), 1u);
    const std::string command = commands()[0];
    EXPECT_TRUE(command.starts_with("printf %s ")) << command;

    std::FILE* shell = ::popen(("cd '" + dir.path().string() + "' && " + command).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string printed;
    for (int ch; (ch = std::fgetc(shell)) != EOF;) printed += static_cast<char>(ch);
    ::pclose(shell);
    EXPECT_EQ(printed, dir.file(c.reply).string());
  }
  EXPECT_FALSE(dir.exists("ran"));
}

// A checker named by its full path in a deep folder runs on a reply in a deep folder: no limit
// of DOS's cuts it off.
TEST_F(SpellCheck, ALongCommandRunsWhole) {
  POSIX_HOST_ONLY();
  const std::string checker = "/opt/" + std::string(150, 'c') + "/aspell -c";
  configure(checker + "\n;\n;\n;\n;\n");
  typeKeys({"0", "Y"});
  EXPECT_EQ(runPennet(), 0) << terminal.report();
  EXPECT_EQ(commands(), std::vector<std::string>{checker + " '" + dir.file("reply.msg").string() + "'"});
}

TEST_F(SpellCheck, ACommandPastWhatTheHostTakesEndsWithTheReportAndTheReplyIntact) {
  platform.childOutcome = console::ChildOutcome::commandTooLong;
  typeKeys({"1", "Y"});
  dir.write("PENNET.001", "Sig\n");
  EXPECT_EQ(runPennet(), 255);
  EXPECT_NE(terminal.report().find("Illegal function call"), std::string::npos) << terminal.report();
  EXPECT_NE(terminal.report().find("Command too long for the system's command interpreter: "), std::string::npos)
      << terminal.report();
  EXPECT_TRUE(reply().starts_with("Hi\nSig\n")) << "signed before the checker was tried";
}

}  // namespace
}  // namespace pennet_testing
