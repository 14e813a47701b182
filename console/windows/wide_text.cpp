/*
 * Converts text unit by unit in both directions, so lengths match except for the prefix widePathOf
 * may add.
 */
#include "console/windows/wide_text.h"

#include <windows.h>

#include "console/cp437.h"

namespace console::windows {
namespace {

// Codes below 128 bypass glyphOf, which would turn control codes such as tab into pictures.
wchar_t characterOf(unsigned char code) { return code < 128 ? static_cast<wchar_t>(code) : glyphOf(code); }

}  // namespace

std::uint8_t codeOf(wchar_t character) {
  if (character < 128) return static_cast<std::uint8_t>(character);
  const std::uint8_t code = cp437HighCodeOf(static_cast<char32_t>(character));
  return code != 0 ? code : standIn;
}

std::wstring wideOf(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide += characterOf(static_cast<unsigned char>(c));
  return wide;
}

std::wstring widePathOf(std::string_view path) {
  // Relative and UNC paths fail this test and stay without the prefix, whatever their length.
  const bool full = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
  return (full && path.size() >= MAX_PATH ? L"\\\\?\\" : L"") + wideOf(path);
}

Text textOf(std::wstring_view wide) {
  Text text;
  text.reserve(wide.size());
  for (wchar_t character : wide) text += static_cast<char>(codeOf(character));
  return text;
}

// Every glyph lies in the Basic Multilingual Plane, so one UTF-16 unit holds it.
wchar_t glyphOf(std::uint8_t code) { return static_cast<wchar_t>(glyphCharacter(code)); }

}  // namespace console::windows
