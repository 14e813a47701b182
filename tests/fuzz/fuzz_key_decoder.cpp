// Arbitrary terminal bytes in arbitrary read splits. The first two bytes choose the splits and
// whether the terminal goes quiet between reads (a flush, or a terminal's time-out that waits for a
// late rest) or a cursor report is expected.
// Checked: every key text is one character or character 0 and a scan code; nothing is pending
// after a flush; and without flushes between the reads, the keys do not depend on the splits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

void collect(std::vector<console::Text>& all, std::vector<console::Text> keys) {
  for (console::Text& key : keys) {
    check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
    all.push_back(std::move(key));
  }
}

std::vector<console::Text> flushed(console::KeyDecoder& decoder, std::vector<console::Text> keys,
                                   bool timedOut = false) {
  collect(keys, timedOut ? decoder.timeOut() : decoder.flushPending());
  check(!decoder.pending());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t seed = data[0];
  const bool flushBetweenReads = (data[1] & 0x80) != 0;
  const bool expectReport = (data[1] & 0x40) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  console::KeyDecoder whole;
  console::KeyDecoder split;
  if (expectReport) {
    whole.expectCursorReport();
    split.expectCursorReport();
  }

  std::vector<console::Text> wholeKeys;
  collect(wholeKeys, whole.feed(bytes));
  wholeKeys = flushed(whole, std::move(wholeKeys));

  std::vector<console::Text> splitKeys;
  std::uint32_t state = seed * 2654435761u + (data[1] & 0x3fu) + 1;
  for (std::size_t at = 0; at < bytes.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = 1 + (state >> 16) % 8;
    collect(splitKeys, split.feed(bytes.substr(at, length)));
    at += length;
    if (flushBetweenReads && (state & 0x100)) splitKeys = flushed(split, std::move(splitKeys), (state & 0x200) != 0);
  }
  splitKeys = flushed(split, std::move(splitKeys));

  if (!flushBetweenReads) check(splitKeys == wholeKeys);
  check(whole.takeCursorReport() == split.takeCursorReport() || flushBetweenReads);
  return 0;
}
