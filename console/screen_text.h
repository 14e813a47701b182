// The screen as text: the scripted final screen and the Windows text terminal write it.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// The screen as text, one line per row 1 to the last non-blank row, without trailing blanks,
// glyphs as UTF-8 (the form of the scripted final screen).
std::string screenText(const Screen& screen);

// The last row that holds a non-blank character; 0 when every row is blank.
int lastRowInUse(const Screen& screen);

}  // namespace console
