// Finding a byte of a kind that is rare in text (a line end, a byte above ASCII) eight bytes at a
// time, so that scanning a large file costs little more than reading it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace console {

inline constexpr std::uint64_t eachByte(std::uint8_t value) { return 0x0101010101010101ull * value; }

// Words that may hold a byte below `limit` (at most 0x80): never false for one that does.
template <std::uint8_t limit>
constexpr bool mayHoldByteBelow(std::uint64_t word) {
  return ((word - eachByte(limit)) & ~word & eachByte(0x80)) != 0;
}

// Not zero exactly when the word holds a zero byte, so that the marks of several words can be
// taken together without a branch.
constexpr std::uint64_t zeroByteMarks(std::uint64_t word) { return (word - eachByte(1)) & ~word & eachByte(0x80); }

// Words that hold a zero byte: never false for one that does.
constexpr bool holdsZeroByte(std::uint64_t word) { return zeroByteMarks(word) != 0; }

constexpr bool mayHoldHighByte(std::uint64_t word) { return (word & eachByte(0x80)) != 0; }

// The first byte in [from, to) for which `wanted` holds, `to` when none does. Words for which
// `mayHold` is false are passed over whole.
template <class MayHold, class Wanted>
const char* findByte(const char* from, const char* to, MayHold mayHold, Wanted wanted) {
  while (from != to) {
    for (std::uint64_t word; to - from >= 8; from += 8) {
      std::memcpy(&word, from, sizeof word);
      if (mayHold(word)) break;
    }
    const char* stop = std::min(to, from + 8);
    const char* found = std::find_if(from, stop, wanted);
    if (found != stop) return found;
    from = stop;
  }
  return to;
}

// The first of the three bytes in [from, to), `to` when there is none. A byte is one of them
// exactly when one of its exclusive ors with them is zero: the least of those, taken over 64
// bytes at a time without a branch, is what the compiler takes in wide registers.
template <char first, char second, char third>
const char* findAnyOf(const char* from, const char* to) {
  constexpr std::ptrdiff_t blockBytes = 64;
  for (; to - from >= blockBytes; from += blockBytes) {
    std::uint8_t least = 0xFF;
    for (std::ptrdiff_t i = 0; i < blockBytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(from[i]);
      const auto toFirst = static_cast<std::uint8_t>(byte ^ first), toSecond = static_cast<std::uint8_t>(byte ^ second),
                 toThird = static_cast<std::uint8_t>(byte ^ third);
      least = std::min(least, std::min(toFirst, std::min(toSecond, toThird)));
    }
    if (least == 0) break;
  }
  return std::find_if(from, to, [](char byte) { return byte == first || byte == second || byte == third; });
}

}  // namespace console
