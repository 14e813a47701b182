// The PC keyboard's key texts, by name. A key that has a character is that one character; any
// other key is character 0 followed by its scan code, which differs for its plain, Shift, Ctrl and
// Alt forms.
#pragma once

#include <array>
#include <cstdint>

#include "console/text.h"

namespace console {

// The characters of the keys that have one beside the letters, digits and signs.
inline constexpr char backspaceKey = 8;
inline constexpr char tabKey = 9;
inline constexpr char enterKey = 13;
inline constexpr char escKey = 27;

// The keys without a character.
enum class PcKey : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, pageUp, left, right, end, down, pageDown, insert, del,
};

// Ordered by strength: of several held together, the strongest picks the scan code.
enum class Modifier : std::uint8_t { none, shift, alt, ctrl };

// Scan codes that belong to no named key's row.
inline constexpr std::uint8_t ctrlBreakScanCode = 0;
inline constexpr std::uint8_t ctrl2ScanCode = 3;  // Ctrl+2, the PC's NUL key
inline constexpr std::uint8_t shiftTabScanCode = 15;

constexpr std::uint8_t scanCodeOf(PcKey key, Modifier modifier = Modifier::none) {
  struct Forms {
    std::uint8_t plain, shift, ctrl, alt;
  };
  constexpr std::array<Forms, 22> forms = {{
      {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},    // F1-F4
      {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},   // F5-F8
      {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140}, // F9-F12
      {71, 71, 119, 151},  // Home
      {72, 72, 141, 152},  // Up
      {73, 73, 132, 153},  // PgUp
      {75, 75, 115, 155},  // Left
      {77, 77, 116, 157},  // Right
      {79, 79, 117, 159},  // End
      {80, 80, 145, 160},  // Down
      {81, 81, 118, 161},  // PgDn
      {82, 82, 146, 162},  // Ins
      {83, 83, 147, 163},  // Del
  }};
  const Forms& codes = forms[static_cast<std::size_t>(key)];
  switch (modifier) {
    case Modifier::shift: return codes.shift;
    case Modifier::ctrl: return codes.ctrl;
    case Modifier::alt: return codes.alt;
    case Modifier::none: break;
  }
  return codes.plain;
}

// The scan code of Alt with a character key, 0 when the PC keyboard has none (letters in either
// case, the top row's digits and signs, Backspace, Enter, Tab).
std::uint8_t altScanCodeOf(char character);

// Character 0 and the scan code.
Text extendedKey(std::uint8_t scanCode);
inline Text keyText(PcKey key, Modifier modifier = Modifier::none) { return extendedKey(scanCodeOf(key, modifier)); }

// Whether a key text is character 0 and a scan code, and that scan code.
inline bool isExtendedKey(const Text& key) { return key.size() == 2 && key[0] == '\0'; }
inline std::uint8_t scanCodeIn(const Text& key) { return static_cast<std::uint8_t>(key[1]); }

}  // namespace console
