// What the console reads from the terminal's terminfo entry: how many colours it has, whether an
// erase fills with the colours set (`bce`), whether a glyph in a row's last column leaves the wrap
// to the next glyph (`am` and `xenl`), and whether it can move its cursor at all (`cup`).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console::host {

// The bytes of the compiled terminfo entry named `term`, looked up where the C library's terminfo
// readers look (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's directories); nothing when there
// is no readable entry. A name holding "/" is never looked up.
std::optional<std::string> terminfoEntry(std::string_view term);

// The `colors` number of one compiled entry's bytes (the 16-bit and the 32-bit number formats);
// nothing when the entry does not say.
std::optional<long> coloursOfEntry(std::string_view entry);

// The `bce` flag of one compiled entry's bytes.
bool backgroundColourEraseOfEntry(std::string_view entry);

// Whether one compiled entry's bytes have both `am` and `xenl`: a glyph written in a row's last
// column leaves the cursor there, and the next glyph goes to the start of the row below.
bool pendingWrapOfEntry(std::string_view entry);

// Whether one compiled entry's bytes have the `cup` string: the terminal can move its cursor.
bool cursorAddressingOfEntry(std::string_view entry);

}  // namespace console::host
