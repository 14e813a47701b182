// The main screen and the menu's keys.
#include <algorithm>
#include <set>

#include "tests/finisher/pennet_fixture.h"
#include "tests/support/crowded_folder.h"
#include "tests/support/host_only.h"

namespace pennet_testing {
namespace {

// Gives each test a reply to sign and two signature files, one for a digit key and one for a
// letter key. Tests compare the reply afterwards with original, alone or followed by a signature
// and the stamp.
class MainMenu : public PennetRun {
 protected:
  MainMenu() {
    configure(allOff);
    dir.write("reply.msg", "Dear Bob,\nsee you.\n");
    dir.write("PENNET.001", "sig 001\n");
    dir.write("PENNET.00B", "sig 00B\n");
  }
  // Must stay equal to the text the constructor writes to reply.msg, or every check for an
  // untouched reply fails.
  static constexpr const char* original = "Dear Bob,\nsee you.\n";
  // Expected after the signature when a signature key is pressed; the key 0 adds neither.
  static constexpr const char* stamp = "*Pennet 2.0 * \n";
};

TEST_F(MainMenu, WaitingWakesOnlyForTheClocksSecondsOrAKey) {
  struct Case {
    const char* clockLine;
    int fewestPresents, mostPresents;
  };
  // A key comes after three seconds; the fixed clock of the test stands at a whole second, so a
  // clock that is shown changes (rounded) every half second from the waiting menu's view.
  for (auto [clockLine, fewest, most] : {Case{";", 1, 1}, Case{"CLOCK=14,1", 6, 7}}) {
    configure(std::string(";\n;\n;\n;\n") + clockLine + "\n");
    terminal.presented.clear();
    // Counted from the terminal's present clock, because the second case reuses the terminal after
    // the first has moved its time on.
    terminal.typeAt(terminal.clock() + std::chrono::milliseconds(3000), "0");
    EXPECT_EQ(runPennet(), 0) << clockLine;
    const int menuPresents = static_cast<int>(terminal.presented.size());
    // With the clock off, exactly one present is allowed, so the menu may not redraw while it
    // waits. With it on, three seconds hold six half-second steps, and the bounds of 6 and 7 leave
    // room for one present at the edge.
    EXPECT_GE(menuPresents, fewest) << clockLine;
    EXPECT_LE(menuPresents, most) << clockLine;
  }
}

// In a crowded folder the files the keys open are looked up while the menu waits, a short step
// between looks at the keyboard: F1 pressed while the folder is being listed is answered with the
// list file the rule picks, and once the work is done the menu sleeps until the next key.
TEST_F(MainMenu, FilesAreLookedUpAheadWhileTheMenuWaitsAndAKeyMeanwhileIsAnswered) {
  POSIX_HOST_ONLY();
  dir.write("pennet.lst", "the lower-case twin\n");
  // An upper-case P comes before a lower-case p in byte order, so this file must win although it
  // is written second.
  dir.write("Pennet.lst", "the first twin in byte order\n");
  // Enough entries that the listing takes several steps, which lets F1 arrive before it is
  // finished.
  testing_support::addEntries(dir, ".", 10000);
  testing_support::waitUntilSettled();
  int looksAhead = 0;
  std::chrono::milliseconds lastWait{};
  terminal.beforeLook = [&](std::chrono::milliseconds wait) {
    // Recorded before the return below, so it also catches the sleeping looks and ends up holding
    // the wait during which the last key came.
    lastWait = wait;
    // Only looks that don't wait count as look-ahead, and only once the menu has been presented.
    if (terminal.presents() == 0 || wait.count() != 0) return;
    // The comparison is with exactly 2, so F1 is typed once while the count goes on.
    if (++looksAhead == 2) terminal.type(f1);  // the listing is under way
  };
  // Escape closes the viewer that F1 opened, and the later 0 then ends the menu.
  terminal.typeAt(std::chrono::milliseconds(1000), escape);
  terminal.typeAt(std::chrono::milliseconds(2000), "0");
  EXPECT_EQ(runPennet(), 0);
  // Row 2 is the first page row of the viewer, and the expected text is 28 characters long.
  const bool listShown = std::any_of(terminal.presented.begin(), terminal.presented.end(), [](const console::Screen& screen) {
    return textAt(screen, 2, 1, 28) == "the first twin in byte order";
  });
  EXPECT_TRUE(listShown) << "F1 during the look-ahead shows the list file";
  EXPECT_GT(looksAhead, 2) << "the look-ahead goes on after the viewer";
  EXPECT_EQ(lastWait, console::waitWithoutLimit) << "the key 0 came while the menu slept";
  EXPECT_EQ(reply(), original);
}

TEST_F(MainMenu, ScreenAsAPicture) {
  EXPECT_EQ(runPennet(), 255);  // no key ever comes: input past its end
  const auto& screen = finalScreen();
  const std::vector<std::string> expectedPicture = {
      "",
      "         ╔═════════════════════[ PENNET  2.0 ]═══════════════════════╗",
      "         ║                                                           ║",
      "         ║  Signs and stamps your reply, then offers a spell check   ║",
      "         ║  Pick a signature key, or 0 to leave the reply as it is   ║",
      "         ║                                                           ║",
      "         ║       Select Signature to use 1-9, A-Z [ENTER = 1]        ║",
      "         ║                 [ 0 = NO SIGNATURE used ]                 ║",
      "         ║                                                           ║",
      "         ║        Press [F1] List #1 [F2] List #2 [F3] List #3       ║",
      "         ║                                                           ║",
      "         ║                     [F10] Drop to DOS                     ║",
      "         ║                                                           ║",
      "         ║                                                           ║",
      "         ╚═══════════════════════════════════════════════════════════╝",
  };
  expectRows(pictureOf(screen), expectedPicture, "picture");
  // . black, F bright white on grey (the frame), b blue on grey
  const std::vector<std::string> expectedColours = {
      "",
      ".........FFFFFFFFFFFFFFFFFFFFFFbbbbbbbbbbbbbbbFFFFFFFFFFFFFFFFFFFFFFFF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbF",
      ".........FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
  };
  // The high digit of an attribute is the background and the low digit the foreground: 0x7F is 15
  // on 7, and 0x71 is 1 on 7.
  expectRows(attributeMapOf(screen, {{0x00, '.'}, {0x7F, 'F'}, {0x71, 'b'}}), expectedColours, "colours");
  EXPECT_FALSE(screen.cursorShown());
  EXPECT_NE(terminal.report().find("Input past end of file"), std::string::npos);
  // Running out of input must not sign or stamp the reply.
  EXPECT_EQ(reply(), original);
}

struct SignatureKeyCase {
  console::Text key;
  std::string signature;
};

TEST_F(MainMenu, SignatureKeysPickTheirFile) {
  // Enter stands for 1, and both cases of the letter reach the same PENNET.00B.
  const SignatureKeyCase cases[] = {{enter, "sig 001\n"}, {"1", "sig 001\n"}, {"b", "sig 00B\n"}, {"B", "sig 00B\n"}};
  for (const auto& c : cases) {
    // Each run appends to the reply, so it is put back first; otherwise the second key would find
    // the first one's signature and stamp in it.
    dir.write("reply.msg", original);
    terminal.type(c.key);
    EXPECT_EQ(runPennet(), 0);
    EXPECT_EQ(reply(), original + c.signature + stamp) << c.key;
  }
}

TEST_F(MainMenu, ZeroAppendsNothing) {
  terminal.type("0");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), original);
}

TEST_F(MainMenu, ZeroDoesNotCreateAMissingReply) {
  // The constructor has already written a reply, so it has to be taken away here.
  std::filesystem::remove(dir.file("reply.msg"));
  terminal.type("0");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_FALSE(dir.exists("reply.msg"));
}

TEST_F(MainMenu, KeysThatMeanNothingSoundAToneAndChangeNothing) {
  const std::vector<console::Text> idle = {escape, f4, f9, up, left, "!", ",", " ", "\t", console::extendedKey(console::ctrlBreakScanCode)};
  terminal.type(idle);
  // Kept out of idle because it ends the menu without a tone, which makes the number of bells
  // equal the number of idle keys, ten.
  terminal.type("0");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(terminal.bells(), static_cast<int>(idle.size()));
  EXPECT_TRUE(platform.children.empty());
  EXPECT_EQ(reply(), original);
}

TEST_F(MainMenu, F10OpensTheShellWithItsHint) {
  POSIX_HOST_ONLY();
  for (const console::Text& key : {f10, ctrlF7}) {
    // Forgets the shell of the previous key, so that the count of one below holds for each key by
    // itself.
    platform.children.clear();
    console::Screen duringShell;
    // The screen has to be copied while the child runs, since the menu is drawn over it once the
    // shell returns.
    platform.onChild = [&](const std::vector<std::string>&) { duringShell = terminal.shown(); };
    typeKeys({key, "0"});
    EXPECT_EQ(runPennet(), 0);
    ASSERT_EQ(platform.children.size(), 1u);
    EXPECT_EQ(platform.children[0], std::vector<std::string>{"/bin/sh"});
    EXPECT_EQ(textAt(duringShell, 1, 1, 29), "Type EXIT to return to Pennet");
    EXPECT_EQ(attributeAt(duringShell, 1, 1), 0x0E);
    EXPECT_EQ(attributeAt(duringShell, 2, 1), 0x07);  // cleared in light grey
    // The cursor waits below the hint, so the shell's own output doesn't begin on top of it.
    EXPECT_EQ(duringShell.row(), 2);
    EXPECT_EQ(duringShell.column(), 1);
    EXPECT_EQ(terminal.bells(), 0);
  }
}

TEST_F(MainMenu, ListKeyWithAMissingFileRedrawsTheMenu) {
  // The constructor writes no list files, so F2 has nothing to open.
  terminal.type(f2);
  EXPECT_EQ(runPennet(), 255);  // input ends back at the menu
  // In the menu's picture "Select" begins in column 18 of row 7: nine blanks, the frame, then
  // seven more blanks.
  EXPECT_EQ(textAt(finalScreen(), 7, 18, 6), "Select");
  EXPECT_EQ(terminal.bells(), 0);
  EXPECT_EQ(reply(), original);
}

TEST_F(MainMenu, ListKeyWithAPresentFileShowsItThenTheMenuAgain) {
  dir.write("pennet.lst", "first list line\n");
  terminal.type(f1);
  terminal.typeAt(std::chrono::milliseconds(100), escape);  // the viewer waits, so it is shown
  EXPECT_EQ(runPennet(), 255);
  // The viewer is gone by the end of the run, so its text is looked for in every screen presented
  // on the way.
  bool listShown = false;
  for (const auto& screen : terminal.presented) {
    for (int row = 1; row <= console::screenRows; ++row) listShown |= textAt(screen, row, 1, 15) == "first list line";
  }
  EXPECT_TRUE(listShown);
  EXPECT_EQ(textAt(finalScreen(), 7, 18, 6), "Select");
}

TEST_F(MainMenu, EachListKeyShowsItsOwnFile) {
  const struct {
    console::Text key;
    std::string file;
  } cases[] = {{f1, "pennet.lst"}, {f2, "pennet2.lst"}, {f3, "pennet3.lst"}};
  // All three files exist before any key is pressed, so a key tied to the wrong file would show
  // that file's text instead of nothing.
  for (const auto& c : cases) dir.write(c.file, c.file + " shown\n");
  for (const auto& c : cases) {
    terminal.presented.clear();
    terminal.type(c.key);
    terminal.typeAt(terminal.clock() + std::chrono::milliseconds(100), escape);
    EXPECT_EQ(runPennet(), 255);
    std::set<std::string> shown;
    for (const auto& screen : terminal.presented) {
      for (const auto& list : cases) {
        // The 7 covers " shown" and one blank after it, so the row must end there.
        if (textAt(screen, 2, 1, list.file.size() + 7) == list.file + " shown ") shown.insert(list.file);
      }
    }
    // Comparing the whole set proves both that the key's own file appeared and that neither of the
    // others did.
    EXPECT_EQ(shown, std::set<std::string>{c.file});
  }
}

TEST_F(MainMenu, ClockIsDrawnUnlessLineFiveIsSwitchedOff) {
  // A leading semicolon switches the line off, though the same setting follows it.
  for (const char* lineFive : {"CLOCK=14,1", ";CLOCK=14,1"}) {
    configure(std::string(";\n;\n;\n;\n") + lineFive + "\n");
    EXPECT_EQ(runPennet(), 255);
    const bool on = lineFive[0] != ';';
    // With the clock off, its eleven cells must hold the menu's blanks.
    EXPECT_EQ(textAt(finalScreen(), 3, 59, 11), on ? "01:07:00 PM" : std::string(11, ' ')) << lineFive;
  }
}

}  // namespace
}  // namespace pennet_testing
