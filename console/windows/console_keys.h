// Key presses of the Windows console as PC key texts: the character when the key has one, else
// character 0 and the scan code, with the PC's codes for the Shift, Ctrl and Alt forms of the
// function and cursor keys.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text.h"

namespace console::windows {

// The fields of a KEY_EVENT_RECORD that decide the key text.
struct ConsoleKey {
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  wchar_t character = 0;
  std::uint32_t controlState = 0;  // the record's dwControlKeyState flags
};

// The key text of a key that went down; nothing for a key without one (Shift, Ctrl or Alt alone,
// the lock keys), which still counts as a key press for a pause.
std::optional<Text> keyTextOf(const ConsoleKey& key);

}  // namespace console::windows
