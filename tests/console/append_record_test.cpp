// The record of a whole append: what it keeps survives the disk byte for byte, and a file is
// measured against it as the next run must see it.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "console/append_record.h"

namespace {

using console::AppendRecord;
using console::AppendState;

constexpr auto page = static_cast<std::size_t>(console::appendPieceSize);

// Lines of text as long as `size`.
std::string textOf(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "-- line " + std::to_string(line) + " of Alice's signature\r\n";
  return text.substr(0, size);
}

// A reply of a page and a few bytes less, then an end-of-file mark and padding that reach over
// the page's end, which the append overwrites with a text of a few pages. The record's views are
// of the members: it lives as long as they do.
struct AnAppend {
  AnAppend() = default;
  AnAppend(const AnAppend&) = delete;
  std::string before = textOf(page - 2);
  std::string overwritten = std::string("\x1a\0\0\0\0", 5);
  std::string text = textOf(3 * page + 100);
  std::string hostPath = "/home/alice/reply\nwith a line feed";
  AppendRecord record =
      console::recordOf({7, 42}, static_cast<std::int64_t>(before.size() + overwritten.size()), overwritten,
                        console::appendedTextOf(static_cast<std::int64_t>(before.size()), text), hostPath);
  // Where the text's pieces end, counted from where it starts: at the file's page boundaries.
  std::size_t firstPieceEnd() const { return page - before.size(); }
};

// The bytes read back as a record with every figure of `record`.
void expectReadBackAs(const std::string& bytes, const AppendRecord& record) {
  const auto decoded = console::decodeRecord(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->identity, record.identity);
  EXPECT_EQ(decoded->originalSize, record.originalSize);
  EXPECT_EQ(decoded->writeAt, record.writeAt);
  EXPECT_EQ(decoded->overwritten, record.overwritten);
  EXPECT_EQ(decoded->textSize, record.textSize);
  EXPECT_EQ(decoded->pieceDigests, record.pieceDigests);
  EXPECT_EQ(decoded->hostPath, record.hostPath);
}

TEST(AppendRecord, KeepsEveryFigureThroughItsEncoding) {
  const AnAppend append;
  const AppendRecord& record = append.record;
  EXPECT_EQ(record.pieceDigests.size(), 5u);
  const std::string bytes = console::encodeRecord(record);
  EXPECT_LT(bytes.size(), append.text.size()) << "the record holds the text itself";
  expectReadBackAs(bytes, record);
}

// A record left by the earlier kind of run, which held the whole text, is read as the record of
// the same append.
TEST(AppendRecord, ARecordThatHoldsTheTextIsReadAsOneOfDigests) {
  const AnAppend append;
  const AppendRecord& record = append.record;
  const std::string bytes = "PENNET append record 1\n7 42 " + std::to_string(record.originalSize) + " " +
                            std::to_string(record.writeAt) + " 5 " + std::to_string(append.text.size()) + " " +
                            std::to_string(append.hostPath.size()) + "\n" + append.overwritten + append.text +
                            append.hostPath;
  expectReadBackAs(bytes, record);
}

TEST(AppendRecord, BytesThatAreNoRecordAreRefused) {
  const std::string whole = console::encodeRecord(AnAppend().record);
  const std::string numbers = whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1);
  const std::string body = whole.substr(numbers.size());
  for (const std::string& bytes :
       {std::string(), whole.substr(0, whole.size() - 1), whole + "x", "not a record\n" + whole.substr(whole.find('\n') + 1),
        "PENNET append record 2\n7 42 4099 4094 5 -1 34\n" + body, "PENNET append record 2\n7 42 4099 4094 4 12388 34\n" + body,
        "PENNET append record 2\n7 42 4099 4094 5 9223372036854775807 34\n" + body}) {
    EXPECT_FALSE(console::decodeRecord(bytes)) << bytes.substr(0, 60);
  }
}

// A digest tells a piece from the same piece with any one byte changed, or two bytes swapped.
TEST(AppendRecord, ADigestSeesEveryChangedByte) {
  const std::string piece = textOf(page);
  const std::uint64_t digest = console::digestOf(piece);
  EXPECT_EQ(console::digestOf(std::string(piece)), digest);
  std::set<std::string> others = {std::string(), std::string(1, '\0'), std::string(2, '\0'), piece + '\0', piece.substr(1)};
  for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{31}, std::size_t{32}, page / 2, page - 9, page - 1}) {
    std::string changed = piece;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    others.insert(changed);
    std::string swapped = piece;
    std::swap(swapped[at], swapped[at == 0 ? 8 : at - 1]);
    if (swapped != piece) others.insert(swapped);
  }
  std::set<std::uint64_t> digests = {digest};
  for (const std::string& other : others) digests.insert(console::digestOf(other));
  EXPECT_EQ(digests.size(), others.size() + 1);
}

// Records left on the disk by earlier runs are read with the digests they were written with: the
// digest of a piece never changes from one build to the next.
TEST(AppendRecord, ADigestStaysAsRecordsOnTheDiskHaveIt) {
  EXPECT_EQ(console::digestOf(textOf(page)), 0x969400e7e12b661aull);
  EXPECT_EQ(console::digestOf(textOf(100)), 0x22bb8904bb5cb9afull);
  EXPECT_EQ(console::digestOf(""), 0xb9dd7a5b3d3445f6ull);
}

struct StateCase {
  const char* name;
  std::string fromWriteAt;  // the file's bytes from the append's start on
  AppendState state;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class FileAgainstRecord : public ::testing::TestWithParam<StateCase> {};

TEST_P(FileAgainstRecord, IsMeasuredAsTheNextRunMustSeeIt) {
  const StateCase& c = GetParam();
  const AnAppend append;
  const AppendRecord& record = append.record;
  const auto size = record.writeAt + static_cast<std::int64_t>(c.fromWriteAt.size());
  EXPECT_EQ(console::stateOf(record, size, c.fromWriteAt), c.state);
}

std::vector<StateCase> stateCases() {
  const AnAppend append;
  const std::string& text = append.text;
  const std::string& old = append.overwritten;
  const std::size_t first = append.firstPieceEnd();  // inside the overwritten bytes
  std::string changedByte = text;
  changedByte[first + page + 10] = 'X';
  return {
      {"untouched", old, AppendState::original},
      {"cut at the page end inside the old end", text.substr(0, first) + old.substr(first), AppendState::begun},
      {"cut at the next page end", text.substr(0, first + page), AppendState::begun},
      {"cut at the last page end", text.substr(0, first + 3 * page), AppendState::begun},
      {"whole", text, AppendState::finished},
      {"cut inside the first piece", text.substr(0, 1) + old.substr(1), AppendState::changed},
      {"cut inside a later piece", text.substr(0, first + page + 10), AppendState::changed},
      {"a byte changed", changedByte, AppendState::changed},
      {"cut at a page end, then written to", text.substr(0, first + page) + "P.S.", AppendState::changed},
      {"signed whole, then written to", text + "P.S.", AppendState::changed},
      {"other bytes of the old length", "abcde", AppendState::changed},
      {"shorter than before", old.substr(0, 1), AppendState::changed},
      {"cut in front of the append", "", AppendState::changed},
  };
}

INSTANTIATE_TEST_SUITE_P(States, FileAgainstRecord, ::testing::ValuesIn(stateCases()),
                         [](const ::testing::TestParamInfo<StateCase>& row) {
                           std::string name = row.param.name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// A text shorter than the end-of-file mark and padding it overwrites: whole once the old end is
// cut behind it, begun while the rest of the old end still stands.
TEST(AppendRecord, AShortTextIsWholeOnlyOnceTheOldEndIsCut) {
  const std::string old("\x1a\0\0\0\0", 5);
  const AppendRecord record = console::recordOf({7, 42}, 9, old, console::appendedTextOf(4, "ok"), "reply");
  EXPECT_EQ(console::stateOf(record, 6, "ok"), AppendState::finished);
  EXPECT_EQ(console::stateOf(record, 9, "ok" + old.substr(2)), AppendState::begun);
  EXPECT_EQ(console::stateOf(record, 9, old), AppendState::original);
}

// The file's size alone rules out what no cut-short append leaves: shorter than where the append
// began, or longer than the text or the old end reach.
TEST(AppendRecord, TheSizeAloneShowsAChange) {
  const AnAppend append;
  const AppendRecord& record = append.record;
  EXPECT_FALSE(console::bytesToCompare(record, record.writeAt - 1));
  EXPECT_FALSE(console::bytesToCompare(record, record.writeAt + record.textSize + 1));
  EXPECT_EQ(console::bytesToCompare(record, record.writeAt + record.textSize), static_cast<std::size_t>(record.textSize));
}

}  // namespace
