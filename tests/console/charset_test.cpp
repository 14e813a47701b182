// UTF-8 recognised in pieces as files are read, and UTF-8 text turned into code page 437 cells
// and into each charset a reply may be written in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/charset.h"

namespace console {
namespace {

// The second flag matters just when the first is true: the test asks for their conjunction, so
// plain ASCII is valid and still not reported as UTF-8 text.
struct ScanCase {
  const char* name;
  std::vector<std::string> lines;  // each line fed in the pieces given, split at "|"
  bool valid;
  bool multiByte;
};

// A line without a bar comes back whole as one piece, and the text behind the last bar is added
// after the loop. "Caf\xc3|\xa9" gives "Caf\xc3" and "\xa9", so the scan has to carry a half-read
// character from one call to the next.
std::vector<std::string> pieces(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) parts.push_back(line.substr(start, bar - start));
  parts.push_back(line.substr(start));
  return parts;
}

// One scan takes all lines of a case, so a bad byte in a later line must spoil a good start: a
// valid "na\xc3\xafve" does not save the text once "Caf\xe9" follows.
TEST(Utf8Scan, TellsUtf8TextFromOtherBytesWhereverThePiecesSplitIt) {
  const ScanCase cases[] = {
      {"ASCII only", {"plain", "text"}, true, false},
      {"two-byte character", {"Caf\xc3\xa9"}, true, true},
      {"character split between pieces", {"Caf\xc3|\xa9"}, true, true},
      {"four bytes in three pieces", {"\xf0\x9f|\x98|\x80 smile"}, true, true},
      {"Latin-1 byte", {"Caf\xe9"}, false, false},
      {"code page 437 box art", {"\xc9\xcd\xcd\xbb", "\xba  \xba", "\xc8\xcd\xcd\xbc"}, false, false},
      {"UTF-8 line, then a Latin-1 line", {"na\xc3\xafve", "Caf\xe9"}, false, true},
      {"character cut by the line end", {"\xe2\x80", "\x94"}, false, false},
      {"overlong form", {"\xc0\xaf"}, false, false},
      {"surrogate", {"\xed\xa0\x80"}, false, false},
      {"stray continuation byte", {"a\x80z"}, false, false},
  };
  for (const auto& c : cases) {
    Utf8Scan scan;
    for (const auto& line : c.lines) {
      for (const auto& piece : pieces(line)) scan.take(piece);
      // The line end settles an unfinished character. Without this call "\xe2\x80" and the next
      // line's "\x94" would join into a well-formed dash, and the case expects them to be refused.
      scan.endLine();
    }
    EXPECT_EQ(scan.valid(), c.valid) << c.name;
    EXPECT_EQ(scan.isUtf8Text(), c.valid && c.multiByte) << c.name;
  }
}

struct ConversionCase {
  const char* name;
  std::string utf8;
  std::string cp437;  // also the screen's cells, where no control picture is involved
  std::string latin1;
};

// Every charset a reply may be written in: what each character becomes.
TEST(ConvertUtf8, WritesEachCharacterInTheReplysCharsetOrAsAQuestionMark) {
  // A character that the charset lacks becomes one question mark however many bytes it had: the
  // three bytes of the dash give a single "?". The byte order mark is dropped instead of being
  // replaced.
  const ConversionCase cases[] = {
      {"ASCII", "Cheers, Alice\t-- ", "Cheers, Alice\t-- ", "Cheers, Alice\t-- "},
      {"accented letters", "Caf\xc3\xa9 na\xc3\xafve", "Caf\x82 na\x8bve", "Caf\xe9 na\xefve"},
      {"dash that neither charset has", "a \xe2\x80\x94 b", "a ? b", "a ? b"},
      {"pi and box lines", "\xcf\x80 \xe2\x95\x94\xe2\x95\x90", "\xe3 \xc9\xcd", "? ??"},
      {"pound and no-break space", "\xc2\xa3\xc2\xa0", "\x9c\xff", "\xa3\xa0"},
      {"C1 control", "\xc2\x85", "?", "?"},
      {"emoji", "ok \xf0\x9f\x98\x80", "ok ?", "ok ?"},
      {"byte order mark", "\xef\xbb\xbfHi", "Hi", "Hi"},
      {"control picture", "\xe2\x98\xba", "?", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convertUtf8(c.utf8, Charset::cp437), c.cp437) << c.name;
    EXPECT_EQ(convertUtf8(c.utf8, Charset::latin1), c.latin1) << c.name;
    // UTF-8 output is the input byte for byte, so the byte order mark and the C1 control stay here
    // although the other two charsets drop or replace them.
    EXPECT_EQ(convertUtf8(c.utf8, Charset::utf8), c.utf8) << c.name;
  }
}

// Cells differ from reply text in the control pictures: the smiling face is cell 1 and the house
// cell 0x7f, where convertUtf8 writes a question mark for the face. A malformed byte costs one
// cell, and the blank and the letters behind it are kept.
TEST(Cp437CellsOfUtf8, OneCellPerCharacterControlPicturesIncluded) {
  EXPECT_EQ(cp437CellsOfUtf8("Caf\xc3\xa9 \xe2\x80\x94 \xe2\x98\xba\xe2\x8c\x82"), "Caf\x82 ? \x01\x7f");
  EXPECT_EQ(cp437CellsOfUtf8("\xef\xbb\xbf\xe4\xb8\xad\xe6\x96\x87"), "??");
  EXPECT_EQ(cp437CellsOfUtf8("bad \xe9 byte"), "bad ? byte");
}

// An unknown or empty name gives no charset, not a default one, so the caller has to decide what
// to do.
TEST(CharsetNamed, KnowsTheReplyCharsetsInAnyCase) {
  EXPECT_EQ(charsetNamed("cp437"), Charset::cp437);
  EXPECT_EQ(charsetNamed("IBM437"), Charset::cp437);
  EXPECT_EQ(charsetNamed("Latin1"), Charset::latin1);
  EXPECT_EQ(charsetNamed("ISO-8859-1"), Charset::latin1);
  EXPECT_EQ(charsetNamed("UTF-8"), Charset::utf8);
  EXPECT_EQ(charsetNamed("utf8"), Charset::utf8);
  EXPECT_EQ(charsetNamed("koi8-r"), std::nullopt);
  EXPECT_EQ(charsetNamed(""), std::nullopt);
}

}  // namespace
}  // namespace console
