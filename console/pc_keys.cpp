/*
 * Maps character keys to their Alt scan codes and builds the two-character text of a key without a
 * character.
 */
#include "console/pc_keys.h"

#include <string_view>

namespace console {

std::uint8_t altScanCodeOf(char character) {
  // Codes run on along each row, so a letter's place is added to its row's first code: 'e' is 16 +
  // 2 = 18.
  static constexpr std::string_view topRow = "qwertyuiop", middleRow = "asdfghjkl", bottomRow = "zxcvbnm";
  const char lower = smallLetterOf(character);
  if (auto at = topRow.find(lower); at != std::string_view::npos) return static_cast<std::uint8_t>(16 + at);
  if (auto at = middleRow.find(lower); at != std::string_view::npos) return static_cast<std::uint8_t>(30 + at);
  if (auto at = bottomRow.find(lower); at != std::string_view::npos) return static_cast<std::uint8_t>(44 + at);
  // '1' to '9' give 120 to 128; '0' follows at 129 below.
  if (character >= '1' && character <= '9') return static_cast<std::uint8_t>(120 + (character - '1'));
  switch (character) {
    case '0': return 129;
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case 127: case backspaceKey: return 14;
    case enterKey: case '\n': return 28;
    case tabKey: return 165;
    default: return 0;
  }
}

// Code 0 still gives two characters, which isExtendedKey accepts as Ctrl-Break, so altScanCodeOf's
// 0 must be caught before coming here.
Text extendedKey(std::uint8_t scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }

}  // namespace console
