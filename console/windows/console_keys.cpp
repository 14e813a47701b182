#include "console/windows/console_keys.h"

#include <windows.h>

#include <array>

#include "console/windows/wide_text.h"

namespace console::windows {
namespace {

struct ScanCodes {
  std::uint16_t virtualKey;
  std::uint8_t plain, shift, ctrl, alt;
};

// The PC's codes of the keys that have no character, in their plain, Shift, Ctrl and Alt forms.
constexpr std::array<ScanCodes, 22> namedKeys = {{
    {VK_F1, 59, 84, 94, 104},   {VK_F2, 60, 85, 95, 105},   {VK_F3, 61, 86, 96, 106},
    {VK_F4, 62, 87, 97, 107},   {VK_F5, 63, 88, 98, 108},   {VK_F6, 64, 89, 99, 109},
    {VK_F7, 65, 90, 100, 110},  {VK_F8, 66, 91, 101, 111},  {VK_F9, 67, 92, 102, 112},
    {VK_F10, 68, 93, 103, 113}, {VK_F11, 133, 135, 137, 139}, {VK_F12, 134, 136, 138, 140},
    {VK_HOME, 71, 71, 119, 151}, {VK_UP, 72, 72, 141, 152},  {VK_PRIOR, 73, 73, 132, 153},
    {VK_LEFT, 75, 75, 115, 155}, {VK_RIGHT, 77, 77, 116, 157}, {VK_END, 79, 79, 117, 159},
    {VK_DOWN, 80, 80, 145, 160}, {VK_NEXT, 81, 81, 118, 161}, {VK_INSERT, 82, 82, 146, 162},
    {VK_DELETE, 83, 83, 147, 163},
}};

Text extended(std::uint8_t scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }

bool isModifierOrLock(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL: return true;
    default: return false;
  }
}

// Alt with a key of the top row has the PC's codes 120 to 131; Alt+Tab is 165; any other Alt
// combination is the key's own scan code (Alt+Q 16, Alt+A 30, Alt+Enter 28).
std::uint8_t altCode(const ConsoleKey& key) {
  if (key.virtualKey >= '1' && key.virtualKey <= '9') return static_cast<std::uint8_t>(120 + key.virtualKey - '1');
  switch (key.virtualKey) {
    case '0': return 129;
    case VK_OEM_MINUS: return 130;
    case VK_OEM_PLUS: return 131;
    case VK_TAB: return 165;
    default: return static_cast<std::uint8_t>(key.scanCode);
  }
}

}  // namespace

std::optional<Text> keyTextOf(const ConsoleKey& key) {
  if (isModifierOrLock(key.virtualKey)) return std::nullopt;
  const bool shift = key.controlState & SHIFT_PRESSED;
  const bool ctrl = key.controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = key.controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  if (key.virtualKey == VK_CANCEL) return extended(0);  // Ctrl-Break
  for (const ScanCodes& named : namedKeys) {
    if (named.virtualKey != key.virtualKey) continue;
    // With NumLock on the keypad's keys are digits and arrive as characters.
    if (key.character != 0) break;
    return extended(alt ? named.alt : ctrl ? named.ctrl : shift ? named.shift : named.plain);
  }
  // Ctrl with Alt is AltGr on many layouts: its character stands.
  if (alt && !ctrl) return extended(altCode(key));
  if (key.virtualKey == VK_TAB && shift) return extended(15);
  // Some consoles (wine's on a terminal) send Esc without its character.
  if (key.virtualKey == VK_ESCAPE && key.character == 0 && !ctrl && !alt) return Text(1, '\x1b');
  if (key.character != 0) {
    std::uint8_t code = '?';
    codeOf(key.character, code);
    return Text(1, static_cast<char>(code));
  }
  return extended(static_cast<std::uint8_t>(key.scanCode));
}

}  // namespace console::windows
