// Code page 437 glyphs for the terminal: every code 0 to 255 has one.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The glyph of a code as UTF-8 (0 as a blank, 1-31 and 127 as their pictures).
std::string_view glyphUtf8(std::uint8_t code);
// A printable ASCII stand-in for terminals whose locale is not UTF-8.
char glyphAscii(std::uint8_t code);

}  // namespace console
