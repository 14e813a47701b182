// The real pennet in a pseudo-terminal read by libvterm, and through pipes: a list file full of
// terminal control sequences is shown as glyphs without touching the terminal, and the menu clock
// shows the time of day in the colours of configuration line 5.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/finisher_e2e_support.h"
#include "harness/pty_session.h"
#include "harness/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtySession;
namespace keys = testing_support::keys;

const std::string menuTitle = "[ PENNET  2.0 ]";
const std::string reply = "Hello,\nsee you soon.\n";

class ViewerAndClockEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("reply.msg", reply); }

  void configure(const std::string& clockLine) { dir.write("PENNET.CFG", ";\n;\n;\n;\n" + clockLine + "\n"); }

  PtyOptions pennet() const {
    return PtyOptions{.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.path().string()};
  }

  PtyOptions pennetAt(const std::string& dateAndTime) const {
    PtyOptions options = pennet();
    const std::vector<std::string> prefix = pennet_e2e::clockAt(dateAndTime, pennet_e2e::WallClock::standsStill);
    options.argv.insert(options.argv.begin(), prefix.begin(), prefix.end());
    options.environment = pennet_e2e::fakeTimeEnvironment();
    return options;
  }

  // "0" leaves the reply as it is; with the spell checker switched off the program ends.
  void leaveWithoutSignature(PtySession& session) {
    session.send("0");
    EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
    EXPECT_EQ(dir.read("reply.msg"), reply);
  }

  testing_support::TempDir dir;
};

TEST_F(ViewerAndClockEndToEnd, ListFileControlSequencesAreShownAsGlyphs) {
  configure(";");
  dir.write("pennet.lst",
            "clear\x1b[2Jscreen\r\n"
            "\x1b]0;taken over\x07\r\n"
            "ding\x07\r\n"
            "tab\there\r\n"
            "last line\r\n");
  PtySession session(pennet());
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();

  session.send(keys::f1);
  // The page and both bars, whichever pieces the terminal reads them in.
  ASSERT_TRUE(session.waitFor([](const PtySession& s) {
    return s.rowText(6) == "last line" && s.rowText(25).find("[End]") != std::string::npos;
  })) << session.screenText();
  EXPECT_EQ(session.rowText(2), "clear\u2190[2Jscreen");
  EXPECT_EQ(session.rowText(3), "\u2190]0;taken over\u2022");
  EXPECT_EQ(session.rowText(4), "ding\u2022");
  EXPECT_EQ(session.rowText(5), "tab     here");
  EXPECT_NE(session.rowText(1).find("\\PENNET.LST ]"), std::string::npos) << session.rowText(1);
  EXPECT_EQ(session.rowText(25).substr(0, 11), "[Commands:]");
  EXPECT_NE(session.rowText(25).find("\u2191\u2193"), std::string::npos) << session.rowText(25);
  EXPECT_EQ(session.title(), "");
  EXPECT_EQ(session.bells(), 0);
  const auto page = session.cell(2, 1), bar = session.cell(25, 1);
  EXPECT_EQ(page.foreground, 7);
  EXPECT_EQ(page.background, 1);
  EXPECT_EQ(bar.foreground, 0);
  EXPECT_EQ(bar.background, 7);

  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
  leaveWithoutSignature(session);
}

TEST_F(ViewerAndClockEndToEnd, PagingThroughALongList) {
  configure(";");
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "entry " + std::to_string(i) + "\r\n";
  dir.write("pennet3.lst", lines);
  PtySession session(pennet());
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();

  session.send(keys::f3);
  ASSERT_TRUE(session.waitForText(24, "entry 23")) << session.screenText();
  session.send(keys::pageDown);
  ASSERT_TRUE(session.waitForText(2, "entry 24")) << session.screenText();
  session.send(keys::end);
  ASSERT_TRUE(session.waitForText(24, "entry 100")) << session.screenText();
  EXPECT_EQ(session.rowText(2), "entry 78");
  session.send(keys::home);
  ASSERT_TRUE(session.waitForText(2, "entry 1")) << session.screenText();
  EXPECT_EQ(session.rowText(2), "entry 1");

  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
  leaveWithoutSignature(session);
}

// Lines of words of every length up to 120 characters, the same at every run.
std::vector<std::string> wordLines(int count) {
  std::vector<std::string> lines;
  unsigned seed = 1;
  const auto next = [&](unsigned below) { return (seed = seed * 1103515245u + 12345u) / 65536u % below; };
  for (int i = 0; i < count; ++i) {
    std::string line;
    const std::size_t length = next(121);
    while (line.size() < length) line += next(5) == 0 ? ' ' : static_cast<char>('a' + next(26));
    lines.push_back(line);
  }
  return lines;
}

// Every page shows whole and right, whether its key comes at once or after a person's pause (while
// the page a PgDn brings is drawn ahead), after other keys and after a resize meanwhile.
TEST_F(ViewerAndClockEndToEnd, EveryPageShowsItsLinesWhenItsKeyComes) {
  configure(";");
  const std::vector<std::string> lines = wordLines(150);
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  dir.write("pennet3.lst", file);
  const struct {
    const char* name;
    std::string_view key;
    int top, column;  // the page's first line, and the column offset
    bool resizeFirst = false;
  } steps[] = {{"PgDn", keys::pageDown, 24, 1},
               {"PgDn", keys::pageDown, 47, 1},
               {"Down", keys::down, 48, 1},
               {"PgDn", keys::pageDown, 71, 1},
               {"PgDn after a resize", keys::pageDown, 94, 1, true},
               {"PgUp", keys::pageUp, 71, 1},
               {"Right", keys::right, 71, 2},
               {"PgDn", keys::pageDown, 94, 2},
               {"End", keys::end, 128, 2},
               {"PgDn on the last page", keys::pageDown, 128, 2}};
  const auto pageShows = [&](const PtySession& session, int top, int column) {
    for (int row = 2; row <= 24; ++row) {
      std::string expected = lines[static_cast<std::size_t>(top + row - 3)];
      expected = expected.size() < static_cast<std::size_t>(column) ? "" : expected.substr(static_cast<std::size_t>(column - 1), 80);
      expected.erase(expected.find_last_not_of(' ') + 1);
      if (session.rowText(row) != expected) return false;
    }
    return true;
  };
  for (const auto pause : {0ms, 60ms}) {
    SCOPED_TRACE(testing::Message() << pause.count() << " ms before each key");
    PtySession session(pennet());
    ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
    session.send(keys::f3);
    ASSERT_TRUE(session.waitFor([&](const PtySession& s) { return pageShows(s, 1, 1); })) << session.screenText();
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.resizeFirst) session.resize(30, 100);
      session.waitFor([](const PtySession&) { return false; }, pause);
      session.send(step.key);
      ASSERT_TRUE(session.waitFor([&](const PtySession& s) { return pageShows(s, step.top, step.column); }))
          << session.screenText();
      EXPECT_NE(session.rowText(25).find("[End]"), std::string::npos) << session.rowText(25);
    }
    session.send(keys::escape);
    ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
    leaveWithoutSignature(session);
  }
}

// The example set-up's pennet3.lst is the index of its keys: F3 shows a row for every key, 1 to
// 9 on the first page and Z on the last.
TEST_F(ViewerAndClockEndToEnd, F3ShowsTheIndexOfTheKeys) {
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()),
                               std::filesystem::copy_options::overwrite_existing);
  }
  dir.write("reply.msg", reply);
  PtySession session(pennet());
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send(keys::f3);
  ASSERT_TRUE(session.waitForText(2, "The signature keys, as pennet-check --index found them")) << session.screenText();
  EXPECT_EQ(session.rowText(3), "1  PENNET.001  Alice Example");
  EXPECT_EQ(session.rowText(5), "3  PENNET.003  Cheers,");
  EXPECT_EQ(session.rowText(6), "4  falls back to PENNET.001  Alice Example");
  session.send(keys::end);
  ASSERT_TRUE(session.waitForScreenText("Z  falls back to PENNET.001  Alice Example")) << session.screenText();
  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("0n");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
}

// Over a slow link a key's bytes arrive apart: ESC, and its rest up to a second later. The ESC
// acts as Esc (the viewer is left), and the rest is never read as the letters and digits it is made
// of, so no signature is appended. F1's list is missing and F10's shell ends at once: a late key
// that gets through does nothing to the reply either.
TEST_F(ViewerAndClockEndToEnd, LateRestOfAKeyNeverSignsTheReply) {
  configure(";");
  dir.write("PENNET.001", "-- \nsigned\n");
  dir.write("pennet3.lst", "entry 1\r\nentry 2\r\n");
  pennet_e2e::writeScript(dir, "shell.sh", "touch shell-trip\n");
  const struct {
    const char* name;
    std::string_view rest;  // what follows ESC
  } lateKeys[] = {{"F1", "OP"}, {"F10", "[21~"}, {"Down", "[B"}, {"PgDn", "[6~"}};
  const std::chrono::milliseconds gaps[] = {35ms, 50ms, 200ms, 900ms};
  for (bool inViewer : {false, true}) {
    for (const auto& key : lateKeys) {
      for (const auto gap : gaps) {
        SCOPED_TRACE(testing::Message() << key.name << " after " << gap.count() << " ms in the "
                                        << (inViewer ? "viewer" : "menu"));
        std::filesystem::remove(dir.file("shell-trip"));
        PtyOptions options = pennet();
        options.environment = {{"SHELL", dir.file("shell.sh").string()}};
        PtySession session(options);
        ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
        if (inViewer) {
          session.send(keys::f3);
          ASSERT_TRUE(session.waitForText(2, "entry 1")) << session.screenText();
        }
        session.send(keys::escape);
        session.waitFor([](const PtySession&) { return false; }, gap);  // the link holds the rest back
        session.send(key.rest);
        auto backAtTheMenu = [&](const PtySession& s) {
          return s.rowText(7).find("Select Signature") != std::string::npos &&
                 s.rowText(1).find("Type EXIT") == std::string::npos;
        };
        if (inViewer) {
          // A loaded machine may hand over ESC and its rest together: then they are the key itself,
          // which the viewer takes as one of its own (or ignores), and a second Esc leaves it.
          session.waitFor([&](const PtySession& s) { return backAtTheMenu(s); }, 1500ms);
          if (!backAtTheMenu(session)) session.send(keys::escape);
        } else if (key.rest == "[21~") {  // F10 got through: its shell trip ends back at the menu
          ASSERT_TRUE(session.waitFor([&](const PtySession& s) { return dir.exists("shell-trip") && backAtTheMenu(s); }))
              << session.screenText();
        }
        ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
        leaveWithoutSignature(session);
      }
    }
  }
}

TEST_F(ViewerAndClockEndToEnd, Utf8ListFileAndDirectoryShowTheirCharactersBesideCodePage437Art) {
  const std::string directory = "jos\xc3\xa9";
  dir.write(directory + "/PENNET.CFG", ";\n;\n;\n;\n;\n");
  dir.write(directory + "/reply.msg", reply);
  dir.write(directory + "/pennet.lst", "Caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve\r\n\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n");
  dir.write(directory + "/pennet2.lst", "\xc9\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xbc\r\n");
  PtyOptions options = pennet();
  options.workingDirectory = dir.file(directory).string();
  PtySession session(options);
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();

  session.send(keys::f1);
  ASSERT_TRUE(session.waitFor([](const PtySession& s) {
    return s.rowText(3) == "\u250c\u2500\u2510" && s.rowText(25).find("[End]") != std::string::npos;
  })) << session.screenText();
  EXPECT_EQ(session.rowText(2), "Caf\u00e9 ? na\u00efve");
  EXPECT_NE(session.rowText(1).find("\\JOS\u00e9\\PENNET.LST ]"), std::string::npos) << session.rowText(1);
  session.send(keys::right);
  ASSERT_TRUE(session.waitForText(2, "af\u00e9 ? na\u00efve")) << session.screenText();

  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
  session.send(keys::f2);
  ASSERT_TRUE(session.waitForText(3, "\u255a\u2550\u2550\u255d")) << session.screenText();
  EXPECT_EQ(session.rowText(2), "\u2554\u2550\u2550\u2557");
  session.send(keys::escape);
  ASSERT_TRUE(session.waitForText(2, menuTitle)) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(dir.read(directory + "/reply.msg"), reply);
}

TEST_F(ViewerAndClockEndToEnd, ClockShowsTheTimeInTheConfiguredColours) {
  configure("CLOCK=14,1");
  PtySession session(pennetAt("2024-01-01 13:45:30"));
  ASSERT_TRUE(session.waitForText(3, "01:45:30 PM")) << session.screenText();
  for (int column = 59; column <= 69; ++column) {
    const auto cell = session.cell(3, column);
    EXPECT_EQ(cell.foreground, 14) << "column " << column;
    EXPECT_EQ(cell.background, 1) << "column " << column;
  }
  EXPECT_EQ(session.cell(3, 59).character, U'0');
  EXPECT_EQ(session.cell(3, 69).character, U'M');
  leaveWithoutSignature(session);
}

TEST_F(ViewerAndClockEndToEnd, ClockWithColoursTheScreenCannotShowStaysReadable) {
  configure("CLOCK=99,-4");
  PtySession session(pennetAt("2024-01-01 00:05:09"));
  ASSERT_TRUE(session.waitForText(3, "00:05:09 AM")) << session.screenText();
  const auto cell = session.cell(3, 59);
  EXPECT_EQ(cell.foreground, 15);
  EXPECT_EQ(cell.background, 0);
  leaveWithoutSignature(session);
}

TEST_F(ViewerAndClockEndToEnd, ScriptedViewerWritesGlyphsNotControlBytes) {
  configure(";");
  dir.write("pennet.lst", "title\x1b]0;taken over\x07\r\nclear\x1b[2J\x1b[H\r\n");
  // F1, then the input runs out while the viewer waits for a key.
  const auto run = pennet_e2e::runScripted(dir.path(), {PENNET_BINARY, "reply.msg"}, "\x1bOP");
  EXPECT_EQ(run.exitCode, 255) << run.err;
  EXPECT_NE(run.out.find("title\u2190]0;taken over\u2022\nclear\u2190[2J\u2190[H\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
  EXPECT_NE(run.err.find("Input past end of file"), std::string::npos) << run.err;
  EXPECT_EQ(dir.read("reply.msg"), reply);
}

}  // namespace
