// The screen as text: the scripted final screen, the line terminal and the Windows text terminal
// write it.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// The screen as text, one line per row 1 to the last non-blank row, without trailing blanks,
// glyphs as UTF-8 (the form of the scripted final screen).
std::string screenText(const Screen& screen);

// One row's characters without trailing blanks, glyphs as UTF-8 or as ASCII stand-ins.
std::string rowText(const Screen& screen, int row, bool utf8 = true);

// The last row that holds a non-blank character; 0 when every row is blank.
int lastRowInUse(const Screen& screen);

}  // namespace console
