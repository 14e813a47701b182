/*
 * Drives the numbered text files against real files in a temporary directory, while the current
 * directory and the environment come from a platform held in memory. A DOS path is opened under a
 * number for reading or appending, lines pass through that number, and closing it frees the number
 * and completes what was appended. The tests compare the bytes left on the disk and the error
 * number raised. Much of the weight lies on failure: when an append cannot be completed, the
 * user's reply must keep the bytes it had.
 */
#include "console/files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/dos_path.h"
#include "console/line_reader.h"
#include "console/testing/memory_platform.h"
#include "tests/support/raised_error.h"
#include "harness/temp_dir.h"

namespace {

using console::Files;
using testing_support::raisedError;
using testing_support::TempDir;

// The platform is declared before the files object that is built from it, so it is also destroyed
// after it. The current directory is set when that object already exists, which works because
// paths are made full at each opening.
class FilesTest : public ::testing::Test {
 public:
  FilesTest() { platform.cwd = dir.path().string(); }

  // The DOS path of a file in the temporary directory.
  std::string dosPath(std::string_view name) const { return console::dosDirectoryOf(dir.path().string()) + "\\" + std::string(name); }

  // The end is asked for before each read, because a read at the end raises error 62 instead of
  // giving an empty line.
  std::vector<std::string> readAllLines(int number) {
    std::vector<std::string> lines;
    while (!files.atEndOfFile(number)) lines.push_back(files.readLine(number));
    return lines;
  }

  TempDir dir;
  console::MemoryPlatform platform;
  Files files{platform};
};

// The longest path the host opens is the limit: a reply in folders as deep as PATH_MAX allows is
// created and appended to; one character more is refused before the host is asked, with the line
// that says why.
TEST_F(FilesTest, PathsOpenUpToTheHostsOwnLimit) {
  std::filesystem::path folder = dir.path();
  // The drive prefix counts in the DOS path but is no part of the host's, hence the 2.
  const std::size_t longestHostPath = console::longestFullDosPath() - 2;  // without "C:"
  // Folders until the rest fits in one name the file system takes.
  while (longestHostPath - folder.string().size() - 1 > 255) {
    // Each folder takes 201 characters with its slash. As the loop runs only while more than 255
    // are left, its last round leaves at least 55 for the name. Folders are made one at a time
    // because create_directory does not make missing parents.
    folder /= std::string(200, 'd');
    std::filesystem::create_directory(folder);
  }
  const std::string name(longestHostPath - folder.string().size() - 1, 'r');
  const std::string dosFolder = console::dosDirectoryOf(folder.string());
  files.openForAppending(dosFolder + "\\" + name, 2);
  files.writeLine(2, "signed");
  files.closeFile(2);
  EXPECT_EQ(testing_support::readFileBytes(folder / name), "signed\n");
  const console::RunTimeError refused = testing_support::raisedRunTimeError([&] { files.openForAppending(dosFolder + "\\" + name + "r", 2); });
  EXPECT_EQ(refused.number, 64);
  // The 3 is the two characters of "C:" plus the one that is too many.
  EXPECT_EQ(refused.detail, "Path longer than the system takes: " + std::to_string(longestHostPath + 3) + " characters.");
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(FilesTest, ReadsLinesByEveryLineEndAndStopsAtCtrlZ) {
  // One byte short of the buffer puts the CR in the buffer's last place and the LF behind it. A
  // reader that forgot the CR at the refill would give an extra empty line.
  const std::string filler(console::LineReader::bufferSize - 1, 'x');
  // A CR takes a directly following LF with it, so "A\r\r\nB" has two line ends and "A\n\rB" has
  // two as well. The zero-byte case is 7 bytes long with the literal's own terminator: two zero
  // bytes lie behind the last line end, and since bytes are still ahead there, one empty line is
  // read. The literals are split behind \x1a where a following letter would be taken as a hex
  // digit.
  const ReadCase cases[] = {
      {"cr lf", "A\r\nB", {"A", "B"}},
      {"lone cr", "A\rB\r", {"A", "B"}},
      {"lone lf", "A\nB\n", {"A", "B"}},
      {"lf then cr are two ends", "A\n\rB", {"A", "", "B"}},
      {"cr cr lf", "A\r\r\nB", {"A", "", "B"}},
      {"nul bytes dropped", std::string("A\0B\r\n\0", 7), {"AB", ""}},
      {"ctrl-z ends the text", "A\r\nB\x1a" "C\r\n", {"A", "B"}},
      {"ctrl-z first", "\x1a" "A\r\n", {}},
      {"empty", "", {}},
      {"cr lf split across the read-ahead", filler + "\r\nB", {filler, "B"}},
      {"cr at the very end", "A\r", {"A"}},
  };
  int number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("in.txt", c.bytes);
    files.openForReading(dosPath("IN.TXT"), number);
    EXPECT_EQ(readAllLines(number), c.lines);
    EXPECT_TRUE(files.atEndOfFile(number)) << "the end stays met";
    EXPECT_EQ(raisedError([&] { files.readLine(number); }), 62);
    // Skipping passes the same lines as reading them.
    files.seekToByte(number, 1);
    // Skipping exactly as many lines as were read must arrive at the end, so the two ways of
    // passing a line have to agree on line ends, dropped zero bytes and Ctrl-Z.
    for (std::size_t line = 0; line < c.lines.size(); ++line) files.skipLine(number);
    EXPECT_TRUE(files.atEndOfFile(number));
    EXPECT_EQ(raisedError([&] { files.skipLine(number); }), 62);
    files.closeFile(number);
  }
}

// Positions count from 1 and include the line ends: "AB" with CR LF fills bytes 1 to 4, so C
// starts at 5, and D at 7. A position behind the last byte is simply the end of the file, but
// position 0 raises error 63.
TEST_F(FilesTest, SeekRereadsAndGivesTrueLineStarts) {
  dir.write("in.txt", "AB\r\nC\nD");
  files.openForReading(dosPath("IN.TXT"), 7);
  std::vector<std::int64_t> starts;
  while (!files.atEndOfFile(7)) {
    // Taken after the end test and before the read, so looking ahead for the end must not move the
    // reported position.
    starts.push_back(files.nextBytePosition(7));
    files.readLine(7);
  }
  EXPECT_EQ(starts, (std::vector<std::int64_t>{1, 5, 7}));

  files.seekToByte(7, 1);
  EXPECT_FALSE(files.atEndOfFile(7)) << "moving clears the end state";
  EXPECT_EQ(files.readLine(7), "AB");
  files.seekToByte(7, 5);
  EXPECT_EQ(files.readLine(7), "C");
  files.seekToByte(7, 100);
  EXPECT_TRUE(files.atEndOfFile(7));
  EXPECT_EQ(raisedError([&] { files.seekToByte(7, 0); }), 63);
}

TEST_F(FilesTest, ReadsPartOfALineAndGoesOnBehindIt) {
  using namespace std::string_literals;
  // Longer than the buffer, so that the skip and the part lie beyond the first filling.
  const std::string longLine(console::LineReader::bufferSize + 100, 'x');
  struct Case {
    std::string text;
    std::size_t skip, length;
    std::string part, nextLine;
  };
  // Skip and length count characters after the zero bytes are dropped. The line end is consumed
  // only if the line runs out before the length is filled: asking for 8 of 8 characters leaves it,
  // and the next read gives an empty line, while asking for 5 with 2 left takes it. A skip past
  // the end of the line gives an empty part and moves on to the next line, not into its text.
  const Case cases[] = {
      {"ab\0cdefgh\r\nnext"s, 0, 3, "abc", "defgh"},  // a dropped zero byte is no character
      {"ab\0cdefgh\r\nnext"s, 1, 2, "bc", "defgh"},
      {"ab\0cdefgh\r\nnext"s, 6, 5, "gh", "next"},    // the line ends first: its end is taken
      {"ab\0cdefgh\r\nnext"s, 0, 8, "abcdefgh", ""},  // exactly to the end: the line end waits
      {"ab\0cdefgh\r\nnext"s, 20, 5, "", "next"},
      {"abc\x1a" "def\r\nnext", 1, 5, "bc", "(end)"},  // a Ctrl-Z ends the text
      {longLine + "yz\nnext", longLine.size() - 2, 5, "xxyz", "next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    dir.write("in.txt", c.text);
    files.openForReading(dosPath("IN.TXT"), 7);
    EXPECT_EQ(files.readLinePart(7, c.skip, c.length), c.part);
    EXPECT_EQ(files.atEndOfFile(7) ? "(end)" : files.readLine(7), c.nextLine);
    files.closeFile(7);
  }
}

struct AppendCase {
  const char* name;
  std::optional<std::string> before;  // nothing: the file is missing
  std::vector<std::string> lines;
  std::string after;
};

TEST_F(FilesTest, AppendsAtTheFirstCtrlZOfTheTailWithTheFilesLineEnd) {
  // The Ctrl-Z stands 203 bytes from the end: itself, 200 letters, CR and LF. That is outside the
  // tail that is searched for an end mark.
  const std::string longHead = "\x1a" + std::string(200, 'h') + "\r\n";
  // A Ctrl-Z and these zeros make exactly 128 bytes, so the mark is the first byte of the tail and
  // is removed. One more zero pushes it to the 129th place, where it stays as text.
  const std::string zeros127(127, '\0');
  // Over 4 KiB: the last line end lies a whole read back, or its CR and LF fall on either side
  // of a read's first byte.
  const std::string farLineEnd = "A\r\n" + std::string(9000, 'x');
  // The LF and the 4095 letters make 4096 bytes, so a read of that size from the end begins on the
  // LF. The byte before it must be looked at too, or the file would be taken for one with bare LF
  // ends.
  const std::string splitLineEnd = "hhhhh\r\n" + std::string(4095, 'x');
  // The last line end in front of the end mark decides how new lines end. A lone CR counts as the
  // CR LF kind, and a file without a line end gets LF. An unfinished last line is not ended first:
  // "A\nB" plus "S" becomes "A\nBS\n", so a caller wanting a fresh line has to find out for
  // itself.
  const AppendCase cases[] = {
      {"missing file", std::nullopt, {"S", "T"}, "S\nT\n"},
      {"empty file", "", {"S"}, "S\n"},
      {"ctrl-z at the end", "A\r\n\x1a", {"S"}, "A\r\nS\r\n"},
      {"ctrl-z padding at the end", std::string("A\r\n\x1a\x1a\0\x1a", 7), {"S"}, "A\r\nS\r\n"},
      // Text behind a Ctrl-Z is the user's: it stays, and the lines go behind it.
      {"ctrl-z inside a 10-byte file", "0123\x1a" "56789", {"S"}, "0123\x1a" "56789S\n"},
      {"end mark behind text behind a ctrl-z", "A\x1a" "B\r\n\x1a", {"S"}, "A\x1a" "B\r\nS\r\n"},
      {"ctrl-z before the last 128 bytes", longHead, {"S"}, longHead + "S\r\n"},
      // Only the last 128 bytes may hold the end mark: padding reaching further back is text.
      {"ctrl-z and padding filling the last 128 bytes", "A\r\n\x1a" + zeros127, {"S"}, "A\r\nS\r\n"},
      {"ctrl-z 129 bytes from the end", "A\r\n\x1a" + zeros127 + '\0', {"S"}, "A\r\n\x1a" + zeros127 + '\0' + "S\r\n"},
      {"line end a whole read back", farLineEnd, {"S"}, farLineEnd + "S\r\n"},
      {"cr lf split by a read's start", splitLineEnd, {"S"}, splitLineEnd + "S\r\n"},
      {"lf lines", "A\nB\n", {"S"}, "A\nB\nS\n"},
      {"cr lf lines", "A\r\nB\r\n", {"S"}, "A\r\nB\r\nS\r\n"},
      {"lone cr", "A\rB", {"S"}, "A\rBS\r\n"},
      {"last line without an end", "A\nB", {"S"}, "A\nBS\n"},
      {"a single line without an end", "A", {"S"}, "AS\n"},
      {"the line end before the ctrl-z counts", "A\nB\r\n\x1a", {"S"}, "A\nB\r\nS\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir.file("reply.msg").c_str());
    if (c.before) dir.write("reply.msg", *c.before);
    files.openForAppending(dosPath("REPLY.MSG"), 2);
    for (const auto& line : c.lines) files.writeLine(2, line);
    files.closeFile(2);
    EXPECT_EQ(dir.read("reply.msg"), c.after);
  }
}

// The answer concerns the place where the text will go, not the file's last byte. With "A\nB\x1a"
// the mark is passed over and the open line B is found, while in "A\n\x1aB" the text behind the
// mark is what counts. A file with just a mark is as good as empty.
TEST_F(FilesTest, TellsWhetherAppendedTextStartsALineOfItsOwn) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    bool atLineStart;
  } cases[] = {
      {"missing file", std::nullopt, true},
      {"empty file", "", true},
      {"lf ended", "A\n", true},
      {"cr lf ended", "A\r\n", true},
      {"lone cr ended", "A\r", true},
      {"unended last line", "A\nB", false},
      {"unended line before a ctrl-z", "A\nB\x1a", false},
      {"ended line before a ctrl-z", "A\n\x1a", true},
      {"text behind a ctrl-z", "A\n\x1a" "B", false},
      {"only a ctrl-z", "\x1a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir.file("reply.msg").c_str());
    if (c.before) dir.write("reply.msg", *c.before);
    files.openForAppending(dosPath("REPLY.MSG"), 2);
    EXPECT_EQ(files.atLineStart(2), c.atLineStart);
    files.writeLine(2, "S");
    EXPECT_TRUE(files.atLineStart(2)) << "every written line ends";
    files.closeFile(2);
  }
  // The question belongs to appending; for a file open for reading it is an error, even though the
  // number is open.
  files.openForReading(dosPath("REPLY.MSG"), 1);
  EXPECT_EQ(raisedError([&] { files.atLineStart(1); }), console::error::badFileMode);
}

TEST_F(FilesTest, AppendedTextReplacesTheEndMarkAndItsPadding) {
  // Fewer bytes than the padding, and more than a write buffer: neither leaves padding behind.
  for (int lines : {1, 100}) {
    SCOPED_TRACE(lines);
    dir.write("reply.msg", "Hi\n" + std::string(120, '\x1a'));
    files.openForAppending(dosPath("REPLY.MSG"), 2);
    std::string expected = "Hi\n";
    for (int i = 0; i < lines; ++i) {
      std::string line = "line " + std::to_string(i);
      files.writeLine(2, line);
      expected += line + "\n";
    }
    files.closeAllFiles();
    EXPECT_EQ(dir.read("reply.msg"), expected);
  }
}

// A signature of a few MiB, so that its text takes several writes, with every byte that ends or
// breaks a line: LF, CR LF, a lone CR, zero bytes, and a last line without an end.
std::string multiMegabyteSource() {
  std::string text = "first line\r\n";
  for (int line = 0; text.size() < 3'000'000; ++line) {
    text += "line " + std::to_string(line) + (line % 7 == 0 ? "\r\n" : line % 11 == 0 ? "\r" : "\n");
    // The length is given because a plain literal would stop at the zero byte; 4 + 1 + 5 + 1 makes
    // 11.
    if (line % 1000 == 0) text += std::string("zero\0bytes\n", 11);
  }
  return text + "unended";
}

// Pointing the state folder into the temporary directory keeps the append records away from the
// user's own and lets the tests list them. An empty list after a close means that the record was
// removed, whether the append succeeded or was given up.
class WholeAppend : public FilesTest {
 public:
  WholeAppend() { platform.environment["XDG_STATE_HOME"] = dir.file("state").string(); }

  // Opens the reply for a whole append, and the source, read past its first line, at file 3.
  void openBoth(const std::string& reply) {
    dir.write("reply.msg", reply);
    const console::LockWaiter waiter = [] { return console::LockWait::tryAgain; };
    ASSERT_TRUE(files.openForAppendingWhole(console::Text(dosPath("REPLY.MSG")), 2, waiter));
    files.openForReading(dosPath("SOURCE.TXT"), 3);
    // The copy begins where reading stands, so "first line" is not part of what is appended.
    files.readLine(3);
  }

  // What is left in the folder of the records.
  std::vector<std::string> recordsLeft() const { return dir.namesIn("state/pennet"); }
};

// A whole append writes the same bytes as a plain one (each read back at the close, the source
// closed and gone by then), whatever the reply's line end and end-of-file mark.
TEST_F(WholeAppend, WritesACopiedFileAsAPlainAppendDoesEvenWhenTheFileIsGoneByItsClose) {
  const std::string source = multiMegabyteSource();
  for (const std::string& reply : {std::string("Hi\n"), std::string("Hi\r\n\x1a\0\0", 7), std::string("Hi")}) {
    SCOPED_TRACE(::testing::PrintToString(reply));
    dir.write("source.txt", source);
    dir.write("plain.msg", reply);
    // The plain append goes first and is the model: the same lines pass from the same place in the
    // source, followed by the same stamp.
    files.openForAppending(dosPath("PLAIN.MSG"), 4);
    files.openForReading(dosPath("SOURCE.TXT"), 5);
    files.readLine(5);
    files.copyLines(5, 4);
    files.writeLine(4, "stamp");
    files.closeAllFiles();

    openBoth(reply);
    files.copyLines(3, 2);
    EXPECT_TRUE(files.atEndOfFile(3));
    EXPECT_TRUE(files.atLineStart(2));
    // The source is closed and deleted before the reply is closed, so the text cannot be fetched
    // by opening its name again.
    files.closeFile(3);
    std::filesystem::remove(dir.file("source.txt"));
    files.writeLine(2, "stamp");
    files.closeFile(2);
    // Compared as a truth value, so a mismatch does not print two texts of about three megabytes.
    EXPECT_TRUE(dir.read("reply.msg") == dir.read("plain.msg"));
    EXPECT_EQ(recordsLeft(), std::vector<std::string>{});
  }
}

// A source that changes after it was copied, before or while its text is written behind the
// record, leaves the reply as it was, with error 75 and a note that names it.
TEST_F(WholeAppend, ACopiedFileThatChangesBeforeItIsWrittenLeavesTheReplyAsItWas) {
  const std::string source = multiMegabyteSource();
  // A word changed in place, so that the text keeps its size and its lines.
  const auto changeWordFrom = [&](std::size_t offset) {
    std::fstream file(dir.file("source.txt"), std::ios::in | std::ios::out | std::ios::binary);
    // The search offset matters: from 0 it would find the word in "first line", which was read
    // before the copy and is not appended. From 12, just behind that line, it finds the first
    // copied word. Opening for both reading and writing keeps the rest of the file as it is.
    file.seekp(static_cast<std::streamoff>(source.find("line", offset)));
    file.write("LINE", 4);
  };
  const struct {
    const char* name;
    bool whileWritten;  // else before the close
    std::function<void()> change;
  } cases[] = {
      {"grown before the close", false, [&] { dir.write("source.txt", source + "more"); }},
      {"the same size, changed where the writes have begun", true, [&] { changeWordFrom(2'500'000); }},
      {"the same size, changed at its start", true, [&] { changeWordFrom(std::string("first line\r\n").size()); }},
      {"cut short where the writes have begun", true,
       [&] { std::filesystem::resize_file(dir.file("source.txt"), 2'500'000); }},
      {"grown where the writes have begun", true, [&] { dir.write("source.txt", source + "more"); }},
  };
  const std::string reply = "Hi\r\n\x1a";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("source.txt", source);
    openBoth(reply);
    files.copyLines(3, 2);
    files.writeLine(2, "stamp");
    bool changed = false;
    // The record is on the disk once the text's second making, which the writes take, begins.
    files.checkForStopsWith([&] {
      // Acts once, as soon as a record shows up in the folder, which places the change between the
      // recording and the end of the writing. Before that the check passes without touching the
      // source.
      if (c.whileWritten && !changed && !recordsLeft().empty()) {
        c.change();
        changed = true;
      }
    });
    if (!c.whileWritten) c.change();
    EXPECT_EQ(raisedError([&] { files.closeFile(2); }), console::error::pathFileAccessError);
    // Proves that the change really came during the writing; if the callback had never seen a
    // record, the case would have tested nothing.
    EXPECT_EQ(changed, c.whileWritten);
    EXPECT_FALSE(files.isOpen(2));
    EXPECT_TRUE(dir.read("reply.msg") == reply);
    const console::Text note = dir.file("source.txt").string() + " changed while it was appended to " +
                               dir.file("reply.msg").string() + ", so nothing of it was appended.";
    // Exactly one note is expected in each round with the same files object, so taking the notes
    // must also empty them.
    EXPECT_EQ(files.takeNotes(), std::vector<console::Text>{note});
    EXPECT_EQ(recordsLeft(), std::vector<std::string>{});
    // The callback refers to variables of this round, so it is taken out before they go out of
    // scope. Closing the rest then frees number 3, where the source is still open.
    files.checkForStopsWith({});
    files.closeAllFiles();
  }
}

// Text that another program adds to the reply while it is open for a whole append (a mail reader,
// an editor saving late) is never written over: the reply is left as that program left it, with
// error 75 and a note that names it.
TEST_F(WholeAppend, AReplyThatGrowsWhileItIsOpenIsLeftAsTheOtherProgramMadeIt) {
  for (const std::string& reply : {std::string("Hi\n"), std::string("Hi\r\n\x1a\0\0", 7)}) {
    SCOPED_TRACE(::testing::PrintToString(reply));
    dir.write("source.txt", "-- \nAlice\n");
    openBoth(reply);
    files.copyLines(3, 2);
    files.writeLine(2, "stamp");
    // The old bytes stay at the front and text follows them. In the second round the former end
    // mark now has text behind it, so cutting the file at the place found when it was opened would
    // destroy the other program's line.
    const std::string grown = reply + "P.S. one more thing\n";
    dir.write("reply.msg", grown);
    EXPECT_EQ(raisedError([&] { files.closeFile(2); }), console::error::pathFileAccessError);
    EXPECT_FALSE(files.isOpen(2));
    EXPECT_EQ(dir.read("reply.msg"), grown);
    const console::Text note = dir.file("reply.msg").string() +
                               " was changed by another program while text was appended to it, so nothing was appended.";
    EXPECT_EQ(files.takeNotes(), std::vector<console::Text>{note});
    EXPECT_EQ(recordsLeft(), std::vector<std::string>{});
    // The failed close gave up just the reply; the source at 3 must be closed before the next
    // round opens it again.
    files.closeAllFiles();
  }
}

// Opening for appending finds the place to write but changes nothing by itself.
TEST_F(FilesTest, OpenedAndClosedWithoutWritingTheFileStaysAsItWas) {
  const std::string bytes = "Hi\r\n\x1a" "kept";
  dir.write("reply.msg", bytes);
  files.openForAppending(dosPath("REPLY.MSG"), 2);
  files.closeFile(2);
  EXPECT_EQ(dir.read("reply.msg"), bytes);
}

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCaseAndCreatedInLowerCase) {
  // A file whose name is merely the beginning of the one sought must not match.
  dir.write("Reply", "only the start of the name");
  dir.write("Reply.msg", "upper first");
  dir.write("reply.msg", "lower");
  dir.write("Mail/NOTES.TXT", "exact");
  dir.write("Mail/notes.txt", "other");
  files.openForReading(dosPath("REPLY.MSG"), 1);
  EXPECT_EQ(files.readLine(1), "upper first") << "the first match in byte order";
  // The request is put in capitals before the search, so NOTES.TXT is the exact match, even though
  // the lower-case spelling typed here also exists as a file.
  files.openForReading(dosPath("mail\\notes.txt"), 2);
  EXPECT_EQ(files.readLine(2), "exact") << "an exact match wins";
  // The folder is found as Mail whatever its case in the request; lower case applies to the new
  // name alone.
  files.openForAppending(dosPath("MAIL\\AZURE.MSG"), 3);
  files.writeLine(3, "x");
  files.closeAllFiles();
  EXPECT_EQ(dir.read("Mail/azure.msg"), "x\n");
}

TEST_F(FilesTest, RelativePathsAndTheRootDirectoryJoinWithTwoBackslashes) {
  dir.write("sub/in.txt", "relative");
  files.openForReading("SUB\\..\\.\\SUB\\IN.TXT", 1);
  EXPECT_EQ(files.readLine(1), "relative");

  // Changed while the files object is in use: the next path is resolved against the new directory.
  platform.cwd = "/";
  // Cutting off the first three characters, "C:\", and putting them back with one more backslash
  // gives a path with two at its start, as results from joining a name to the root.
  std::string fromRoot = "C:\\" + std::string("\\") + console::dosDirectoryOf(dir.path().string()).substr(3) + "\\SUB\\IN.TXT";
  files.openForReading(fromRoot, 2);
  EXPECT_EQ(files.readLine(2), "relative");
}

// The action receives the fixture for its paths and a files object of its own. An expected error
// of 0 means that nothing may be raised.
struct ErrorCase {
  const char* name;
  std::function<void(FilesTest&, Files&)> action;
  int error;
};

TEST_F(FilesTest, EachFailureRaisesItsErrorNumber) {
  dir.write("in.txt", "A\r\n");
  dir.write("plain", "a file, not a directory");
  ::mkdir(dir.file("folder").c_str(), 0755);
  // The link's target is relative to the link's own folder. This link and the hard link are
  // further names of in.txt, so a conflict between reading and appending has to be recognised by
  // the file itself, since comparing paths would miss both.
  std::filesystem::create_symlink("in.txt", dir.file("link.txt"));
  std::filesystem::create_hard_link(dir.file("in.txt"), dir.file("hard.txt"));
  auto path = [](FilesTest& t, std::string_view name) { return t.dosPath(name); };
  // Similar mistakes have different numbers: a missing file is 53 but a missing folder 76, and on
  // a file open for appending a read gives 62 while asking for its end gives 54. Opening one file
  // twice is refused with 55 as soon as one of the two appends; two readers are allowed, under the
  // same name or another. Closing a number that is not open does nothing.
  const ErrorCase cases[] = {
      {"number 0", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "IN.TXT"), 0); }, 52},
      {"number 256", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "IN.TXT"), 256); }, 52},
      {"number in use",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.openForReading(path(t, "IN.TXT"), 1);
       },
       55},
      {"empty path", [](FilesTest&, Files& f) { f.openForReading("", 1); }, 52},
      {"missing file", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "NONE.TXT"), 1); }, 53},
      {"missing directory", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "NODIR\\IN.TXT"), 1); }, 76},
      {"missing directory, appending", [&](FilesTest& t, Files& f) { f.openForAppending(path(t, "NODIR\\R.MSG"), 1); }, 76},
      {"a file as directory", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "PLAIN\\IN.TXT"), 1); }, 76},
      {"refused character", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "A+B.TXT"), 1); }, 64},
      {"control character", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "A\tB.TXT"), 1); }, 64},
      {"above the root", [](FilesTest&, Files& f) { f.openForReading("C:\\..\\IN.TXT", 1); }, 64},
      {"path past the host's limit",
       [&](FilesTest& t, Files& f) { f.openForReading(path(t, std::string(console::longestFullDosPath(), 'N')), 1); },
       64},
      {"drive D", [](FilesTest&, Files& f) { f.openForReading("D:\\IN.TXT", 1); }, 68},
      {"directory, reading", [&](FilesTest& t, Files& f) { f.openForReading(path(t, "FOLDER"), 1); }, 75},
      {"directory, appending", [&](FilesTest& t, Files& f) { f.openForAppending(path(t, "FOLDER"), 1); }, 75},
      {"read not open", [](FilesTest&, Files& f) { f.readLine(9); }, 52},
      {"write not open", [](FilesTest&, Files& f) { f.writeLine(9, "x"); }, 52},
      {"write to a reading file",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.writeLine(1, "x");
       },
       54},
      {"read an appending file",
       [&](FilesTest& t, Files& f) {
         f.openForAppending(path(t, "OUT.TXT"), 1);
         f.readLine(1);
       },
       62},
      {"end of an appending file",
       [&](FilesTest& t, Files& f) {
         f.openForAppending(path(t, "OUT.TXT"), 1);
         f.atEndOfFile(1);
       },
       54},
      {"append a file open for reading",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.openForAppending(path(t, "in.txt"), 2);
       },
       55},
      {"read a file open for appending",
       [&](FilesTest& t, Files& f) {
         f.openForAppending(path(t, "OUT.TXT"), 1);
         f.openForReading(path(t, "OUT.TXT"), 2);
       },
       55},
      {"append a file open for reading under a symbolic link",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.openForAppending(path(t, "LINK.TXT"), 2);
       },
       55},
      {"read a file open for appending under a hard link",
       [&](FilesTest& t, Files& f) {
         f.openForAppending(path(t, "IN.TXT"), 1);
         f.openForReading(path(t, "HARD.TXT"), 2);
       },
       55},
      {"the same file read under two names",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.openForReading(path(t, "LINK.TXT"), 2);
       },
       0},
      {"the same file read twice",
       [&](FilesTest& t, Files& f) {
         f.openForReading(path(t, "IN.TXT"), 1);
         f.openForReading(path(t, ".\\IN.TXT"), 2);
       },
       0},
      {"closing a number not open", [](FilesTest&, Files& f) { f.closeFile(200); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so numbers and files left open by one action cannot cause a
    // conflict in the next.
    Files fresh(platform);
    EXPECT_EQ(raisedError([&] { c.action(*this, fresh); }), c.error);
  }
  // Several actions opened this file for appending or tried to, and none of them may have changed
  // it.
  EXPECT_EQ(dir.read("in.txt"), "A\r\n");
}

TEST_F(FilesTest, AnUnreadableFileIsAnAccessError) {
  // Permission bits do not stop root, so both openings would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  dir.write("secret.txt", "x");
  ::chmod(dir.file("secret.txt").c_str(), 0);
  EXPECT_EQ(raisedError([&] { files.openForReading(dosPath("SECRET.TXT"), 1); }), 75);
  EXPECT_EQ(raisedError([&] { files.openForAppending(dosPath("SECRET.TXT"), 1); }), 75);
}

// A small tmpfs mounted inside the temporary directory, when this process may mount one.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, const char* options) : where_(where) {
    std::filesystem::create_directories(where_);
    // Mounting needs privileges that a test run may lack. A failure is just remembered, and the
    // tests skip themselves after asking for it.
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallDisk() {
    // A detached unmount succeeds even while a file on the disk is still open. It happens before
    // the fixture removes the temporary directory, because the disk is a local of the test.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same place a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

// Fills the disk until it takes no more bytes.
void fillDisk(const std::filesystem::path& filler) {
  std::FILE* file = std::fopen(filler.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::string block(1024, 'f');
  // Each block is flushed at once, since a buffered write would report success without having
  // reached the disk. The loop ends at the first block that does not fit.
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
  }
  std::fclose(file);
  // The last block may have failed with less than 1024 bytes free, so single bytes take up what
  // remains.
  std::FILE* more = std::fopen(filler.c_str(), "ab");
  while (std::fputc('f', more) != EOF && std::fflush(more) == 0) {
  }
  std::fclose(more);
}

TEST_F(FilesTest, AFullDiskLeavesEveryByteOfTheReplyAsItWas) {
  struct Case {
    const char* name;
    std::string reply;
    int lines;  // of 60 characters each
  };
  // The first reply is 8000 + 2 + 1 + 21 = 8024 bytes, so with 4 KiB pages 168 bytes of its last
  // page are free: some text fits before the disk is full and has to be taken back. The second is
  // 4090 + 1 + 1 + 4 = 4096 bytes, a whole page, so not even the first new byte fits.
  const Case cases[] = {
      {"full while writing", std::string(8000, 'r') + "\r\n\x1a" "tail after the ctrl-z", 100},
      {"full at close", std::string(4090, 'r') + "\n\x1a" "tail", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk(dir.file(c.name), "size=16k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The reply must be on the disk before the filler takes the rest.
    dir.write(std::string(c.name) + "/reply.msg", c.reply);
    fillDisk(dir.file(std::string(c.name) + "/filler"));

    files.openForAppending(dosPath(std::string(c.name) + "\\REPLY.MSG"), 2);
    // The error may come from a write or from the close, depending on when the buffered text goes
    // out, so both are inside one check.
    int error = raisedError([&] {
      for (int i = 0; i < c.lines; ++i) files.writeLine(2, std::string(60, 's'));
      files.closeFile(2);
    });
    EXPECT_EQ(error, 61);
    EXPECT_FALSE(files.isOpen(2)) << "a failed file is not written again";
    // The failed file has already been given up, so closing all files has nothing left to write
    // and raises nothing.
    EXPECT_EQ(raisedError([&] { files.closeAllFiles(); }), 0);
    EXPECT_EQ(dir.read(std::string(c.name) + "/reply.msg"), c.reply);
  }
}

// On Linux /dev/full refuses each write as if no space were left. The line itself raises nothing
// because it is still buffered; the error appears when closing sends it out, and the number is
// freed all the same.
TEST_F(FilesTest, AppendingToADeviceThatIsFullIsDiskFull) {
  files.openForAppending("C:\\DEV\\FULL", 2);
  files.writeLine(2, "x");
  EXPECT_EQ(raisedError([&] { files.closeAllFiles(); }), 61);
  EXPECT_FALSE(files.isOpen(2));
}

TEST_F(FilesTest, AReadOnlyDiskRefusesAppending) {
  SmallDisk disk(dir.file("ro"), "size=16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  dir.write("ro/reply.msg", "Hi\n");
  // The reply is written first, then the disk is remounted read-only. The refusal comes at the
  // opening, before a line is accepted, for an existing file and for one that would have to be
  // created.
  ASSERT_EQ(::mount("none", dir.file("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(raisedError([&] { files.openForAppending(dosPath("RO\\REPLY.MSG"), 2); }), 75);
  EXPECT_EQ(raisedError([&] { files.openForAppending(dosPath("RO\\NEW.MSG"), 2); }), 75);
  EXPECT_EQ(dir.read("ro/reply.msg"), "Hi\n");
}

}  // namespace
