// Texts between the logic's code page 437 bytes and the UTF-16 of the Windows API.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text.h"

namespace console::windows {

// Host texts (paths, arguments, commands): ASCII as it is, 128 to 255 as their code page 437
// characters.
std::wstring wideOf(std::string_view text);
// A path for the file calls: a full path of MAX_PATH characters or more in the "\\?\" form that
// lifts that limit up to Windows' long paths. A full DOS path holds no "/", "." or ".." parts,
// which that form would not resolve.
std::wstring widePathOf(std::string_view path);
// The reverse of wideOf; a character that code page 437 lacks becomes "?".
Text textOf(std::wstring_view wide);

// The code page 437 code of one UTF-16 character; "?" for one that code page 437 lacks.
std::uint8_t codeOf(wchar_t character);

// The screen glyph of a code, control codes as their pictures and 0 as a blank.
wchar_t glyphOf(std::uint8_t code);

}  // namespace console::windows
