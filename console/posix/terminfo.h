// The one number the console reads from the terminal's terminfo entry: how many colours it has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console::host {

// The `colors` number of the compiled terminfo entry named `term`, looked up where the C library's
// terminfo readers look (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's directories); nothing
// when there is no readable entry or it does not say. A name holding "/" is never looked up.
std::optional<long> terminfoColours(std::string_view term);

// The `colors` number of one compiled entry's bytes (the 16-bit and the 32-bit number formats).
std::optional<long> coloursOfEntry(std::string_view entry);

}  // namespace console::host
