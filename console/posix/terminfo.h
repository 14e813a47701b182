// What the console reads from the terminal's terminfo entry: how many colours it has, whether an
// erase fills with the colours set (`bce`), and whether it can move its cursor at all (`cup`).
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

// Whether one compiled entry's bytes have the `cup` string: the terminal can move its cursor.
bool cursorAddressingOfEntry(std::string_view entry);

}  // namespace console::host
