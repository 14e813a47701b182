// Copying a signature file onto the end of the reply: what reaches the reply, byte for byte.
#include <unistd.h>

#include "tests/finisher/pennet_fixture.h"
#include "tests/support/host_only.h"

namespace pennet_testing {
namespace {

// These tests put a reply and signature files into the temporary directory, queue the menu key,
// run the whole program and compare the reply's bytes with the expected text. Where a test loops
// over cases, the directory, platform and terminal are shared between runs, so each pass has to
// write its files and queue its key again. The later tests cover the choice of file, the box shown
// when none is found, and replies that cannot be opened or written.
class Signature : public PennetRun {
 protected:
  // With the spell checker off, one menu key is enough to bring a run to its end.
  Signature() { configure(allOff); }
};

// The last line gets its end too. For 30'000 lines with "\n" this gives 318,894 bytes.
std::string numberedLines(int count, const char* lineEnd) {
  std::string lines;
  for (int n = 1; n <= count; ++n) lines += "line " + std::to_string(n) + lineEnd;
  return lines;
}

struct CopyCase {
  const char* name;
  std::string reply;      // before the run
  std::string signature;  // PENNET.001
  std::string expected;   // the reply after the run
};

TEST_F(Signature, CopiesEveryLineWithTheRepliesOwnLineEnds) {
  POSIX_HOST_ONLY();
  // The stamp line up to and including its trailing blank. The line end is left off because it
  // follows the reply: "\n" in one case, "\r\n" in another.
  const std::string tag = "*Pennet 2.0 * ";
  // Some inputs are built with care. The explicit length 9 keeps the zero bytes, which are dropped
  // in the copy, while a lone CR ends a line. The literal is split after "\x1a" because the c
  // behind it would be read as another hex digit. With 16383 x's the CR is byte 16,384 and the LF
  // the next one, so a reader working in 16 KiB blocks must remember the CR or it would add an
  // empty line.
  const CopyCase cases[] = {
      {"plain", "Hi\n", "-- \nAlice\n", "Hi\n-- \nAlice\n" + tag + "\n"},
      {"empty signature", "Hi\n", "", "Hi\n" + tag + "\n"},
      {"signature starting with Ctrl-Z", "Hi\n", "\x1aleft out\n", "Hi\n" + tag + "\n"},
      {"last signature line without an end", "Hi\n", "a\nb", "Hi\na\nb\n" + tag + "\n"},
      {"blanks and empty lines kept", "Hi\n", "  two  \n\n\tend\n", "Hi\n  two  \n\n\tend\n" + tag + "\n"},
      {"CR LF signature into an LF reply", "Hi\n", "a\r\nb\r\n", "Hi\na\nb\n" + tag + "\n"},
      {"LF signature into a CR LF reply", "Hi\r\n", "a\nb\n", "Hi\r\na\r\nb\r\n" + tag + "\r\n"},
      {"reply ending in Ctrl-Z", "Hi\r\n\x1a", "sig\r\n", "Hi\r\nsig\r\n" + tag + "\r\n"},
      // An unended last line is ended first, in the reply's own way; its bytes stay as they were.
      {"reply without a final line end", "Hi\nBye", "sig\n", "Hi\nBye\nsig\n" + tag + "\n"},
      {"CR LF reply without a final line end", "Hi\r\nBye", "sig\n", "Hi\r\nBye\r\nsig\r\n" + tag + "\r\n"},
      {"one-line reply without an end", "Bye", "sig\n", "Bye\nsig\n" + tag + "\n"},
      {"unended line before a Ctrl-Z", "Hi\nBye\x1a", "sig\n", "Hi\nBye\nsig\n" + tag + "\n"},
      {"empty signature after an unended line", "Bye", "", "Bye\n" + tag + "\n"},
      {"empty reply", "", "sig\n", "sig\n" + tag + "\n"},
      {"25 lines", "Hi\n", numberedLines(25, "\n"), "Hi\n" + numberedLines(25, "\n") + tag + "\n"},
      {"30 lines", "Hi\n", numberedLines(30, "\r\n"), "Hi\n" + numberedLines(30, "\n") + tag + "\n"},
      // Copied in large blocks, line by line all the same.
      {"lone CRs, zero bytes and an empty last line", "Hi\n", std::string("a\rb\0c\r\n\0\n", 9), "Hi\na\nbc\n\n" + tag + "\n"},
      {"Ctrl-Z inside the signature ends it", "Hi\n", "a\nb\x1a" "c\n", "Hi\na\nb\n" + tag + "\n"},
      {"CR LF split between two reads", "Hi\n", std::string(16383, 'x') + "\r\nnext\r\n",
       "Hi\n" + std::string(16383, 'x') + "\nnext\n" + tag + "\n"},
      {"a line longer than a written block", "Hi\r\n", std::string(300'000, 'y') + "\n",
       "Hi\r\n" + std::string(300'000, 'y') + "\r\n" + tag + "\r\n"},
      {"short lines over many blocks", "Hi\r\n", numberedLines(30'000, "\n"), "Hi\r\n" + numberedLines(30'000, "\r\n") + tag + "\r\n"},
  };
  for (const auto& c : cases) {
    // The run before left its signed reply here, so the text is written afresh or the signatures
    // would pile up.
    dir.write("reply.msg", c.reply);
    dir.write("PENNET.001", c.signature);
    terminal.type("1");
    EXPECT_EQ(runPennet(), 0) << c.name << terminal.report();
    // The comparison takes in the start of the reply as well, so a changed byte in the old text
    // fails too.
    EXPECT_EQ(reply(), c.expected) << c.name;
  }
}

struct CharsetCase {
  const char* name;
  const char* setting;    // PENNET_REPLY_CHARSET, nullptr for unset
  std::string signature;  // PENNET.001
  std::string copied;     // what reaches the reply before the stamp line
};

// A UTF-8 signature is written in the reply's charset once one is set; a file that is not UTF-8
// is copied as it is, whatever the setting; the stamp line never changes.
TEST_F(Signature, Utf8SignatureIsWrittenInTheReplysCharsetWhenOneIsSet) {
  // In this text c3 a9 becomes the single byte 82 in cp437 and e9 in latin1, while the three bytes
  // e2 80 94 have no counterpart in either and turn into one question mark.
  const std::string cafe = "Caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve\n";
  // Neither is valid UTF-8: e9 must be followed by continuation bytes but a blank comes next, and
  // cd cannot continue the sequence that c9 opens.
  const std::string latin1 = "Caf\xe9 na\xefve\n", boxArt = "\xc9\xcd\xbb\n";
  // The choice is made for the whole file: a stray e9 in the second line keeps the first line's c3
  // af from being converted. What follows a Ctrl-Z has no say, so in the last case cf 80 still
  // becomes e3 despite the e9 behind the mark.
  const CharsetCase cases[] = {
      {"unset", nullptr, cafe, cafe},
      {"cp437", "cp437", cafe, "Caf\x82 ? na\x8bve\n"},
      {"latin1", "latin1", cafe, "Caf\xe9 ? na\xefve\n"},
      {"utf-8", "UTF-8", cafe, cafe},
      {"unknown name", "ebcdic", cafe, cafe},
      {"Latin-1 file into cp437", "cp437", latin1, latin1},
      {"code page 437 art into latin1", "latin1", boxArt, boxArt},
      {"UTF-8 beside a stray byte", "cp437", "na\xc3\xafve\nCaf\xe9\n", "na\xc3\xafve\nCaf\xe9\n"},
      {"ASCII", "latin1", "-- \nAlice\n", "-- \nAlice\n"},
      {"lines after a Ctrl-Z are not looked at", "cp437", "\xcf\x80\n\x1a\xe9", "\xe3\n"},
  };
  for (const auto& c : cases) {
    if (c.setting) {
      platform.environment["PENNET_REPLY_CHARSET"] = c.setting;
    } else {
      // The platform outlives the pass, so a setting from an earlier case has to be removed; this
      // lets an unset case stand anywhere in the table.
      platform.environment.erase("PENNET_REPLY_CHARSET");
    }
    dir.write("reply.msg", "Hi\n");
    dir.write("PENNET.001", c.signature);
    terminal.type("1");
    EXPECT_EQ(runPennet(), 0) << c.name << terminal.report();
    EXPECT_EQ(reply(), "Hi\n" + c.copied + "*Pennet 2.0 * \n") << c.name;
  }
}

// Nothing writes reply.msg beforehand, so the file read back comes from the run itself, with no
// empty line ahead of the signature.
TEST_F(Signature, MissingReplyIsCreated) {
  POSIX_HOST_ONLY();
  dir.write("PENNET.001", "sig\n");
  terminal.type("1");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), "sig\n*Pennet 2.0 * \n");
}

TEST_F(Signature, MissingChoiceFallsBackToTheFirstFile) {
  dir.write("reply.msg", "Hi\n");
  dir.write("PENNET.001", "fallback\n");
  // A decoy: key 5 asks for PENNET.005, and a search that went on to the next file would copy
  // "six".
  dir.write("PENNET.006", "six\n");
  terminal.type("5");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), "Hi\nfallback\n*Pennet 2.0 * \n");
}

TEST_F(Signature, ChoiceIsFoundWithoutRegardToCase) {
  dir.write("reply.msg", "Hi\n");
  // With no PENNET.001 to fall back on, a search that overlooked this lower-case name would show
  // the box and leave the reply at "Hi\n".
  dir.write("pennet.00z", "zed\n");
  terminal.type("z");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), "Hi\nzed\n*Pennet 2.0 * \n");
}

TEST_F(Signature, NoSignatureFileShowsTheBoxAndLeavesTheReplyAlone) {
  const std::string original = "Dear Bob,\nsee you.";  // not even a line end is added
  dir.write("reply.msg", original);
  terminal.type("7");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), original);
  EXPECT_TRUE(platform.children.empty());  // no spell-checker offer either

  // Taking the last element of an empty vector is undefined, so the test stops here if nothing was
  // presented.
  ASSERT_FALSE(terminal.presented.empty());
  const auto& box = terminal.presented.back();  // shown during the pause, drawn over the menu
  // The first entry is screen row 1. The box covers rows 14 to 21 and columns 30 to 50, with the
  // menu's bottom border still visible on both sides in row 15. It names PENNET.001 although key 7
  // was pressed, since that is the file the program falls back on.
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
      "         ║                   ╔═══════════════════╗                   ║",
      "         ╚═══════════════════║Where the heck is: ║═══════════════════╝",
      "                             ║                   ║",
      "                             ║    PENNET.001     ║",
      "                             ║                   ║",
      "                             ║  File not Found   ║",
      "                             ║                   ║",
      "                             ╚═══════════════════╝",
  };
  expectRows(pictureOf(box), expectedPicture, "picture");
  // . black, F bright white on grey, b blue on grey, Y yellow on red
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
      ".........FbbbbbbbbbbbbbbbbbbbYYYYYYYYYYYYYYYYYYYYYbbbbbbbbbbbbbbbbbbbF",
      ".........FFFFFFFFFFFFFFFFFFFFYYYYYYYYYYYYYYYYYYYYYFFFFFFFFFFFFFFFFFFFF",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
      ".............................YYYYYYYYYYYYYYYYYYYYY",
  };
  // The high hex digit is the background and the low one the foreground, so 0x4E is yellow on red.
  // Cells around the menu hold 0x00 here, unlike the 0x07 that the clearing at the end leaves.
  expectRows(attributeMapOf(box, {{0x00, '.'}, {0x7F, 'F'}, {0x71, 'b'}, {0x4E, 'Y'}}), expectedColours, "colours");
  // At 18.2 ticks a second, 55 ticks last 55 / 18.2 = 3.022 seconds. No further key is queued, so
  // the pause has to run out by itself.
  EXPECT_GE(terminal.clock().count(), 3022);  // 55 ticks

  const auto& end = finalScreen();
  for (int row = 1; row <= console::screenRows; ++row) {
    for (int column = 1; column <= console::screenColumns; ++column) {
      // The fatal check stops at the first wrong cell instead of reporting each one. The
      // parentheses around the cell keep the macro from splitting its arguments at the comma
      // inside the braces.
      ASSERT_EQ(end.cell(row, column), (console::Cell{' ', 0x07})) << row << "," << column;
    }
  }
}

// The stamp goes with a signature: when none is found, not even that line is written to the new
// reply.
TEST_F(Signature, NoSignatureFileStillCreatesAMissingReplyEmpty) {
  terminal.type("1");
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), "");
}

TEST_F(Signature, ReplyThatCannotBeOpenedEndsWithTheReportBeforeAnySignature) {
  // A signature is there to be found, so the failure can only come from the reply.
  dir.write("PENNET.001", "sig\n");
  platform.args = {};  // the path then names the directory itself
  terminal.type("1");
  EXPECT_EQ(runPennet(), 255);
  EXPECT_NE(terminal.report().find("Path/File access error"), std::string::npos) << terminal.report();
}

TEST_F(Signature, ReadOnlyReplyIsLeftUntouched) {
  POSIX_HOST_ONLY();
  if (geteuid() == 0) GTEST_SKIP() << "root may write to read-only files";
  dir.write("PENNET.001", "sig\n");
  dir.write("reply.msg", "Hi\n");
  // This replaces all the permissions with read access for the owner, so the program cannot write
  // while the test can still read the file for its comparison.
  std::filesystem::permissions(dir.file("reply.msg"), std::filesystem::perms::owner_read);
  terminal.type("1");
  // A reply that cannot be written ends the run with the same status as one that cannot be opened.
  EXPECT_EQ(runPennet(), 255);
  EXPECT_EQ(reply(), "Hi\n");
}

}  // namespace
}  // namespace pennet_testing
