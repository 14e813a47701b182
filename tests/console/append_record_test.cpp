// The record of a whole append: what it keeps survives the disk byte for byte, and a file is
// measured against it as the next run must see it.
#include <gtest/gtest.h>

#include <cctype>

#include "console/append_record.h"

namespace {

using console::AppendRecord;
using console::AppendState;

// "Hi\r\n" then an end-of-file mark and two bytes of padding, which the append overwrites.
AppendRecord recordOfAnAppend() {
  return {.identity = {7, 42},
          .originalSize = 7,
          .writeAt = 4,
          .overwritten = std::string_view("\x1a\0\0", 3),
          .text = "-- \r\nAlice\r\n",
          .hostPath = "/home/alice/reply\nwith a line feed"};
}

// The record's bytes as they reach the disk.
std::string bytesOf(const AppendRecord& record) {
  const console::EncodedRecord encoded = console::encodeRecord(record);
  return encoded.head + std::string(encoded.text) + std::string(encoded.hostPath);
}

TEST(AppendRecord, KeepsEveryByteThroughItsEncoding) {
  const AppendRecord record = recordOfAnAppend();
  const std::string bytes = bytesOf(record);
  const auto decoded = console::decodeRecord(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->identity, record.identity);
  EXPECT_EQ(decoded->originalSize, record.originalSize);
  EXPECT_EQ(decoded->writeAt, record.writeAt);
  EXPECT_EQ(decoded->overwritten, record.overwritten);
  EXPECT_EQ(decoded->text, record.text);
  EXPECT_EQ(decoded->hostPath, record.hostPath);
}

TEST(AppendRecord, BytesThatAreNoRecordAreRefused) {
  const std::string whole = bytesOf(recordOfAnAppend());
  for (const std::string& bytes : {std::string(), whole.substr(0, whole.size() - 1), whole + "x",
                                   "not a record\n" + whole.substr(whole.find('\n') + 1)}) {
    EXPECT_FALSE(console::decodeRecord(bytes)) << bytes;
  }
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
  const AppendRecord record = recordOfAnAppend();
  const auto size = record.writeAt + static_cast<std::int64_t>(c.fromWriteAt.size());
  EXPECT_EQ(console::stateOf(record, size, c.fromWriteAt), c.state);
}

const std::string padding("\x1a\0\0", 3);

INSTANTIATE_TEST_SUITE_P(
    States, FileAgainstRecord,
    ::testing::Values(StateCase{"untouched", padding, AppendState::original},
                      StateCase{"one byte over the mark", std::string("-\0\0", 3), AppendState::begun},
                      StateCase{"past the old end", "-- \r\nAl", AppendState::begun},
                      StateCase{"whole", "-- \r\nAlice\r\n", AppendState::finished},
                      StateCase{"a word of the user's behind the part", "-- \r\nAl and more", AppendState::changed},
                      StateCase{"signed whole, then written to", "-- \r\nAlice\r\nP.S.", AppendState::changed},
                      StateCase{"other bytes of the old length", "abc", AppendState::changed},
                      StateCase{"shorter than before", "\x1a", AppendState::changed},
                      StateCase{"cut in front of the append", "", AppendState::changed}),
    [](const ::testing::TestParamInfo<StateCase>& row) {
      std::string name = row.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The file's size alone rules out what no cut-short append leaves: shorter than where the append
// began, or longer than the text or the old end reach.
TEST(AppendRecord, TheSizeAloneShowsAChange) {
  const AppendRecord record = recordOfAnAppend();
  EXPECT_FALSE(console::bytesToCompare(record, 3));
  EXPECT_FALSE(console::bytesToCompare(record, 4 + 13));
  EXPECT_EQ(console::bytesToCompare(record, 4 + 12), 12u);
}

}  // namespace
