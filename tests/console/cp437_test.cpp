// The glyph table: a shifted or mistyped entry would show the wrong picture in every frame.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace console {
namespace {

// The expected glyphs are compared as UTF-8 bytes. Codes 0 and 32 are both a blank, while 255 is a
// no-break space, which is a different character.
TEST(Cp437Test, PicturesOfTheControlCodesAndTheFrame) {
  const std::pair<int, std::string_view> glyphs[] = {
      {0, " "},   {1, "☺"},   {7, "•"},   {13, "♪"},  {27, "←"},  {31, "▼"},  {32, " "},  {65, "A"},
      {127, "⌂"}, {128, "Ç"}, {176, "░"}, {179, "│"}, {186, "║"}, {187, "╗"}, {188, "╝"}, {196, "─"},
      {200, "╚"}, {201, "╔"}, {205, "═"}, {218, "┌"}, {219, "█"}, {224, "α"}, {254, "■"}, {255, "\u00a0"},
  };
  for (const auto& [code, glyph] : glyphs) EXPECT_EQ(glyphUtf8(static_cast<std::uint8_t>(code)), glyph) << code;
}

// Counting starts at 1 because code 0 shares its blank with code 32. The insertion reports false
// when an equal glyph is already in the set.
TEST(Cp437Test, EveryCodeHasItsOwnGlyph) {
  std::set<std::string_view> seen;
  for (int code = 1; code < 256; ++code) {
    EXPECT_TRUE(seen.insert(glyphUtf8(static_cast<std::uint8_t>(code))).second) << code << " repeats a glyph";
  }
}

TEST(Cp437Test, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char standIn = glyphAscii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(standIn >= 32 && standIn < 127) << code;
    // Printable ASCII must stand for itself; the other codes just need something printable, and
    // the table below pins some of them: corners become '+', lines '|' or '-', a full block '#'.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(standIn, code);
    }
  }
  const std::pair<int, char> boxes[] = {{201, '+'}, {187, '+'}, {200, '+'}, {188, '+'}, {186, '|'}, {205, '-'},
                                        {179, '|'}, {196, '-'}, {197, '+'}, {219, '#'}, {130, 'e'}};
  for (const auto& [code, standIn] : boxes) EXPECT_EQ(glyphAscii(static_cast<std::uint8_t>(code)), standIn) << code;
}

// The way back that keyboards and host texts take, on both hosts.
TEST(Cp437HighCodeOf, EveryGlyphFindsItsOwnCode) {
  // Each code goes to its character and back. Zero can mean "not found" because the codes looked
  // for begin at 128.
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(cp437HighCodeOf(glyphCharacter(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(cp437HighCodeOf(U'\u20ac'), 0) << "the euro sign is not in code page 437";
  EXPECT_EQ(cp437HighCodeOf(U'\u263a'), 0) << "a control code's picture is no character from 128 up";
}

TEST(Cp437PictureCodeOf, EveryControlPictureFindsItsOwnCode) {
  // Code 0 is left out: its glyph is a blank, and 0 is also the answer for a character that is no
  // picture. Code 127 lies apart from the others and is checked on its own. Together with the test
  // above, this keeps the two lookups from claiming each other's characters.
  for (int code = 1; code < 32; ++code) {
    EXPECT_EQ(cp437PictureCodeOf(glyphCharacter(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(cp437PictureCodeOf(glyphCharacter(127)), 127);
  EXPECT_EQ(cp437PictureCodeOf(U'A'), 0);
  EXPECT_EQ(cp437PictureCodeOf(glyphCharacter(0x82)), 0) << "a character from 128 up is no picture";
}

}  // namespace
}  // namespace console
