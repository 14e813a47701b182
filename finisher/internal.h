// What the finisher's stages share beside the job.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/append_guard.h"
#include "console/charset.h"
#include "console/program.h"
#include "console/system.h"
#include "console/text.h"

namespace finisher {


// A configuration line whose very first character is ";" switches its feature off.
inline bool switchedOff(const console::Text& configurationLine) {
  return !configurationLine.empty() && configurationLine[0] == ';';
}

// The setting that names the reply's charset, and its value: a name that is not a charset this
// program writes is taken as unset, so a mistyped setting never keeps a reply from being signed.
inline constexpr std::string_view replyCharsetVariable = "PENNET_REPLY_CHARSET";
std::optional<console::Charset> replyCharsetSetting(console::System& system);

// The setting for a screen reader or a braille display, which follow the cursor and tell what
// changes: set (not empty, not "0"), every screen leaves the cursor visible on the cell where the
// answer goes, and the clock is drawn once instead of ticking, so nothing changes while the
// program waits.
inline constexpr std::string_view screenReaderVariable = "PENNET_SCREEN_READER";
bool screenReaderSetting(console::System& system);
// With the screen reader's setting, the cursor stands there, visible; without it, nothing changes.
void standOnAnswer(console::Services& services, int row, int column);
// True when nothing on the screen may change by itself while the program waits: for a screen
// reader, and on a terminal that prints the screen as lines.
bool screenStandsStill(console::Services& services);

// A line for the person at the terminal on row 24, under what the screen shows.
inline void showNotice(console::ScreenAndKeyboard& screenAndKeyboard, const console::Text& line) {
  screenAndKeyboard.setColours(15, 1);
  screenAndKeyboard.printCentred(24, line);
}

// How long a run without a person at the terminal waits for another program that holds the
// reply's lock before it gives up.
inline constexpr std::chrono::seconds lockWaitLimit{10};
// What a run does while another program holds the reply's lock (see LockWait).
console::LockWaiter replyLockWaiter(console::ScreenAndKeyboard& screenAndKeyboard);

}  // namespace finisher
