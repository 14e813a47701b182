#include "console/windows/console_keys.h"

#include <windows.h>

#include <array>

#include "console/pc_keys.h"
#include "console/windows/wide_text.h"

namespace console::windows {
namespace {

// The virtual keys of the PC keys that have no character.
struct NamedVirtualKey {
  std::uint16_t virtualKey;
  PcKey key;
};
constexpr std::array<NamedVirtualKey, 22> namedKeys = {{
    {VK_F1, PcKey::f1},     {VK_F2, PcKey::f2},       {VK_F3, PcKey::f3},      {VK_F4, PcKey::f4},
    {VK_F5, PcKey::f5},     {VK_F6, PcKey::f6},       {VK_F7, PcKey::f7},      {VK_F8, PcKey::f8},
    {VK_F9, PcKey::f9},     {VK_F10, PcKey::f10},     {VK_F11, PcKey::f11},    {VK_F12, PcKey::f12},
    {VK_HOME, PcKey::home}, {VK_UP, PcKey::up},       {VK_PRIOR, PcKey::pageUp}, {VK_LEFT, PcKey::left},
    {VK_RIGHT, PcKey::right}, {VK_END, PcKey::end},   {VK_DOWN, PcKey::down},  {VK_NEXT, PcKey::pageDown},
    {VK_INSERT, PcKey::insert}, {VK_DELETE, PcKey::del},
}};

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

Modifier modifierOf(const ConsoleKey& key) {
  if (key.controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) return Modifier::alt;
  if (key.controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) return Modifier::ctrl;
  if (key.controlState & SHIFT_PRESSED) return Modifier::shift;
  return Modifier::none;
}

// Alt with a key of the top row or Tab has the PC's own codes (Alt+1 120, Alt+Tab 165); any
// other Alt combination is the key's own scan code (Alt+Q 16, Alt+A 30, Alt+Enter 28).
std::uint8_t altCode(const ConsoleKey& key) {
  switch (key.virtualKey) {
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      return altScanCodeOf(static_cast<char>(key.virtualKey));
    case VK_OEM_MINUS: return altScanCodeOf('-');
    case VK_OEM_PLUS: return altScanCodeOf('=');
    case VK_TAB: return altScanCodeOf(tabKey);
    default: return static_cast<std::uint8_t>(key.scanCode);
  }
}

}  // namespace

std::optional<Text> keyTextOf(const ConsoleKey& key) {
  if (isModifierOrLock(key.virtualKey)) return std::nullopt;
  const bool shift = key.controlState & SHIFT_PRESSED;
  const bool ctrl = key.controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = key.controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  if (key.virtualKey == VK_CANCEL) return extendedKey(ctrlBreakScanCode);
  for (const NamedVirtualKey& named : namedKeys) {
    if (named.virtualKey != key.virtualKey) continue;
    // With NumLock on the keypad's keys are digits and arrive as characters.
    if (key.character != 0) break;
    return keyText(named.key, modifierOf(key));
  }
  // Ctrl with Alt is AltGr on many layouts: its character stands.
  if (alt && !ctrl) return extendedKey(altCode(key));
  if (key.virtualKey == VK_TAB && shift) return extendedKey(shiftTabScanCode);
  // Some consoles (wine's on a terminal) send Esc without its character.
  if (key.virtualKey == VK_ESCAPE && key.character == 0 && !ctrl && !alt) return Text(1, escKey);
  if (key.character != 0) return Text(1, static_cast<char>(codeOf(key.character)));
  return extendedKey(static_cast<std::uint8_t>(key.scanCode));
}

}  // namespace console::windows
