// The word-at-a-time and block-at-a-time byte searches against a byte-by-byte one: every kind of
// byte at every place within and across the eight-byte words and the 64-byte blocks, near bytes
// that only look alike to a word's test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/byte_scan.h"

namespace {

bool breaksLine(char byte) { return byte == '\n' || byte == '\r' || byte == '\0' || byte == 26; }
bool isHigh(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

const char* findLineBreak(const std::string& text) {
  return console::findByte(text.data(), text.data() + text.size(), console::mayHoldByteBelow<27>, breaksLine);
}
const char* findHighByte(const std::string& text) {
  return console::findByte(text.data(), text.data() + text.size(), console::mayHoldHighByte, isHigh);
}
bool endsOrBreaksALineButALineFeed(char byte) { return byte == '\r' || byte == '\0' || byte == 26; }
const char* findAnyOfThree(const std::string& text) {
  return console::findAnyOf<'\r', '\0', 26>(text.data(), text.data() + text.size());
}

TEST(ByteScan, FindsTheFirstWantedByteWhereverItStands) {
  // Bytes a word test lets through without being wanted: a tab, an escape, blanks; and wanted
  // ones of both kinds.
  for (const char filler : {'a', ' ', '\t', '\x1b', '\x7f'}) {
    for (const char wanted : {'\n', '\r', '\0', '\x1a', '\x80', '\xc3', '\xff'}) {
      // Across and behind the 64-byte blocks that the three bytes are looked for in.
      for (std::size_t length = 0; length <= 140; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
          std::string text(length, filler);
          if (at < length) text[at] = wanted;
          // A second wanted byte behind the first must not be found instead of it.
          if (at + 3 < length) text[at + 3] = wanted;
          const std::string where = "filler " + std::to_string(filler) + ", byte " +
                                    std::to_string(static_cast<unsigned char>(wanted)) + " at " +
                                    std::to_string(at) + " of " + std::to_string(length);
          EXPECT_EQ(findLineBreak(text) - text.data(), std::find_if(text.begin(), text.end(), breaksLine) - text.begin())
              << where;
          EXPECT_EQ(findHighByte(text) - text.data(), std::find_if(text.begin(), text.end(), isHigh) - text.begin())
              << where;
          EXPECT_EQ(findAnyOfThree(text) - text.data(),
                    std::find_if(text.begin(), text.end(), endsOrBreaksALineButALineFeed) - text.begin())
              << where;
        }
      }
    }
  }
}

}  // namespace
