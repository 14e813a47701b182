// How a terminal cell looks to the eye, for comparing what an emulator shows with the screen
// model: a blank shows only its background.
#pragma once

namespace testing_support {

struct CellLook {
  char32_t character = U' ';
  int foreground = 0;  // PC colours; the terminal's default colour as -1
  int background = 0;
  bool blink = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

inline CellLook lookOf(char32_t character, int foreground, int background, bool blink) {
  if (character == U' ') return {U' ', 0, background, false};
  return {character, foreground, background, blink};
}

}  // namespace testing_support
