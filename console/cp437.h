// Code page 437: the glyph of every code 0 to 255, and the code of a glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// The glyph of a code as UTF-8 (0 as a blank, 1-31 and 127 as their pictures), at most
// longestGlyphUtf8 bytes.
std::string_view glyphUtf8(std::uint8_t code);
inline constexpr std::size_t longestGlyphUtf8 = 3;
// A printable ASCII stand-in for terminals whose locale is not UTF-8.
char glyphAscii(std::uint8_t code);
// The character a code's glyph stands for (the pictures of 1-31 and 127, 0 as a blank).
char32_t glyphCharacter(std::uint8_t code);

// The code from 128 up whose glyph is the character; 0 when it has none.
std::uint8_t cp437HighCodeOf(char32_t character);
// The code from 1 to 31, or 127, whose picture is the character; 0 when it has none.
std::uint8_t cp437PictureCodeOf(char32_t character);

// The screen cell that stands for a character that code page 437 does not have.
inline constexpr char standIn = '?';

}  // namespace console
