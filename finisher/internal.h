// What the finisher's stages share beside the run-wide values.
#pragma once

#include "console/text.h"

namespace finisher {

// The attribute mask of every probe: normal, read-only, hidden and system files, no directories.
inline constexpr int anyFileAttributes = 7;

// The key text of ENTER is this one character.
inline constexpr char enterKey = 13;

// A configuration line whose very first character is ";" switches its feature off.
inline bool switchedOff(const console::Text& configurationLine) {
  return !configurationLine.empty() && configurationLine[0] == ';';
}

}  // namespace finisher
