// UTF-8 recognised and converted on any bytes: fed in pieces of any size the scan decides as it
// does on the whole text, and valid UTF-8 gives one screen cell and one reply byte per character.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

// Characters, byte order marks left out, of a text that is valid UTF-8.
std::size_t visibleCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : console::utf8Character(text.substr(i))->first;
    if (text.substr(i, length) != "\xef\xbb\xbf") ++count;
    i += length;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = data[0] % 7 + 1;  // the size of the pieces the text arrives in
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  console::Utf8Scan whole, pieces;
  whole.take(text);
  for (std::size_t at = 0; at < text.size(); at += step) pieces.take(text.substr(at, step));
  whole.endLine();
  pieces.endLine();
  check(whole.valid() == pieces.valid() && whole.multiByte() == pieces.multiByte());
  check(console::isUtf8Text(text) == whole.isUtf8Text());

  const std::string cells = console::cp437CellsOfUtf8(text);
  const std::string latin1 = console::convertUtf8(text, console::Charset::latin1);
  const std::string cp437 = console::convertUtf8(text, console::Charset::cp437);
  check(console::convertUtf8(text, console::Charset::utf8) == text);
  // No C1 control reaches a Latin-1 reply.
  check(std::none_of(latin1.begin(), latin1.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xa0; }));
  if (whole.valid()) {
    const std::size_t characters = visibleCharacters(text);
    check(cells.size() == characters && latin1.size() == characters && cp437.size() == characters);
  }
  return 0;
}
