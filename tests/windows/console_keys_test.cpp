/*
 * Feeds console key events to keyTextOf and compares the results with the texts that PC keys give:
 * one character, or a zero followed by a code for keys that have none. One test walks a table
 * whose rows hold an event and its expected text; the other passes modifier and lock keys pressed
 * alone and expects no text.
 */
#include "console/windows/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using console::Text;
using console::windows::ConsoleKey;
using console::windows::keyTextOf;

// The argument is the code expected in the text, which can differ from the event's own scan code:
// Shift+F1 arrives with 59 and becomes 84. The cast is needed because braces refuse to narrow an
// int to a char.
Text extended(int scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }

constexpr std::uint32_t shift = SHIFT_PRESSED, ctrl = LEFT_CTRL_PRESSED, alt = LEFT_ALT_PRESSED;

struct KeyCase {
  const char* name;
  ConsoleKey key;
  Text expected;
};

// Key events as the console delivers them (virtual key, scan code, character, modifier state).
const KeyCase keyCases[] = {
    {"letter", {'A', 30, L'a', 0}, "a"},
    {"Enter", {VK_RETURN, 28, L'\r', 0}, "\r"},
    {"Esc", {VK_ESCAPE, 1, 27, 0}, "\x1b"},
    {"Esc without its character, as wine's console sends it", {VK_ESCAPE, 1, 0, 0}, "\x1b"},
    {"Backspace", {VK_BACK, 14, 8, 0}, "\b"},
    {"Ctrl-C is a key, not a stop", {'C', 46, 3, ctrl}, "\x03"},
    {"Ctrl-Break", {VK_CANCEL, 70, 0, ctrl}, extended(0)},
    {"a character of code page 437", {VK_OEM_7, 40, L'\u00e4', 0}, "\x84"},
    {"F1", {VK_F1, 59, 0, 0}, extended(59)},
    {"F10", {VK_F10, 68, 0, 0}, extended(68)},
    {"Shift+F1", {VK_F1, 59, 0, shift}, extended(84)},
    {"Ctrl+F1", {VK_F1, 59, 0, ctrl}, extended(94)},
    {"Alt+F10", {VK_F10, 68, 0, alt}, extended(113)},
    {"F11", {VK_F11, 87, 0, 0}, extended(133)},
    {"Shift+F12", {VK_F12, 88, 0, shift}, extended(136)},
    {"Up, cursor block", {VK_UP, 72, 0, ENHANCED_KEY}, extended(72)},
    {"PgDn, keypad without NumLock", {VK_NEXT, 81, 0, 0}, extended(81)},
    {"Ctrl+Left", {VK_LEFT, 75, 0, ctrl | ENHANCED_KEY}, extended(115)},
    {"Alt+Home", {VK_HOME, 71, 0, alt}, extended(151)},
    {"keypad 8 with NumLock is the digit", {VK_NUMPAD8, 72, L'8', NUMLOCK_ON}, "8"},
    {"Alt+X is the letter's scan code", {'X', 45, L'x', alt}, extended(45)},
    {"Alt+1", {'1', 2, L'1', alt}, extended(120)},
    {"Alt+0", {'0', 11, L'0', alt}, extended(129)},
    {"AltGr keeps its character", {'Q', 16, L'@', ctrl | RIGHT_ALT_PRESSED}, "@"},
    {"Shift+Tab", {VK_TAB, 15, L'\t', shift}, extended(15)},
    {"Ctrl+2 has no character", {'2', 3, 0, ctrl}, extended(3)},
};

TEST(ConsoleKeys, KeyEventsBecomePcKeyTexts) {
  for (const KeyCase& c : keyCases) {
    std::optional<Text> text = keyTextOf(c.key);
    // An empty optional must not be dereferenced on the next line, so a key without text ends the
    // test here, while a wrong text is recorded and the loop goes on.
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST(ConsoleKeys, ModifiersAndLocksAloneHaveNoKeyText) {
  // The scan code stays 42 throughout, so the events differ only in their virtual key.
  for (int virtualKey : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK, VK_LWIN}) {
    EXPECT_FALSE(keyTextOf(ConsoleKey{static_cast<std::uint16_t>(virtualKey), 42, 0, 0}).has_value()) << virtualKey;
  }
}

}  // namespace
