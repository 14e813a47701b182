// The colours tests compare a terminal's cells with: the PC's own palette, how the terminals that
// users run document their palettes, and the contrast a person sees between two colours.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace testing_support {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// The VGA text mode palette, by PC colour number.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to PC colour numbers
// (black, blue, green, cyan, red, magenta, brown, light grey).
inline constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour of an ANSI colour 0-15.
constexpr int pcOfAnsi(int ansi) { return kAnsiToPc[ansi % 8] + (ansi >= 8 ? 8 : 0); }

// Entries 16-255 of the 256-colour palette, as xterm documents them (256colres.h): a 6x6x6 cube
// of the levels 0, 95, 135, 175, 215, 255, then greys from 8 to 238 in steps of 10.
constexpr Rgb xterm256(int index) {
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {levels[cube / 36], levels[(cube / 6) % 6], levels[cube % 6]};
}

// The nearest of entries 16-255 to each PC colour, worked out by hand from the cube and the greys:
// light grey #AAAAAA is grey #A8A8A8 (248), grey #555555 is #585858 (240), brown #AA5500 #AF5F00.
inline constexpr std::array<int, 16> kNearest256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                                    240, 63, 83, 87, 203, 207, 227, 231};

// The PC colour whose nearest 256-colour entry is `index`.
constexpr std::optional<int> pcOf256(int index) {
  for (int pc = 0; pc < 16; ++pc) {
    if (kNearest256[pc] == index) return pc;
  }
  return std::nullopt;
}

// Stock 16-colour palettes, by ANSI number: xterm's (XTerm-col.ad) and rxvt-unicode's.
inline constexpr std::array<Rgb, 16> kXtermPalette = {{
    {0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
    {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};
inline constexpr std::array<Rgb, 16> kUrxvtPalette = {{
    {0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xCD}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xFA, 0xEB, 0xD7},
    {0x40, 0x40, 0x40}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

// The PC colours a terminal shows for an attribute (-1: the terminal's own default colour): the
// DOS default attribute, light grey on black, in the terminal's default colours; with 16 colours
// white on light grey in grey, so that it stands out from the light grey of those palettes.
struct ShownColours {
  int foreground, background;
};
constexpr ShownColours shownColours(std::uint8_t attribute, bool sixteenColours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  if (foreground == 7 && background == 0) return {-1, -1};
  if (foreground == 15 && background == 7 && sixteenColours) return {8, 7};
  return {foreground, background};
}

// Relative luminance and contrast ratio (1:1 to 21:1) as WCAG defines them.
inline double luminance(const Rgb& colour) {
  auto linear = [](int channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

inline double contrast(const Rgb& a, const Rgb& b) {
  const double lighter = std::max(luminance(a), luminance(b));
  const double darker = std::min(luminance(a), luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace testing_support
