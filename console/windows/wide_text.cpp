#include "console/windows/wide_text.h"

#include <array>

#include "console/cp437.h"

namespace console::windows {
namespace {

// The one code point of a short UTF-8 text (every glyph lies in the Basic Multilingual Plane).
wchar_t decodeUtf8(std::string_view utf8) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.empty()) return L' ';
  if (byte(0) < 0x80) return static_cast<wchar_t>(byte(0));
  if (byte(0) < 0xE0 && utf8.size() >= 2) return static_cast<wchar_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  if (utf8.size() >= 3) {
    return static_cast<wchar_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
  }
  return L'?';
}

const std::array<wchar_t, 256>& glyphTable() {
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> glyphs{};
    for (unsigned code = 0; code < 256; ++code) glyphs[code] = decodeUtf8(glyphUtf8(static_cast<std::uint8_t>(code)));
    return glyphs;
  }();
  return table;
}

wchar_t characterOf(unsigned char code) { return code < 128 ? static_cast<wchar_t>(code) : glyphTable()[code]; }

}  // namespace

std::wstring wideOf(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide += characterOf(static_cast<unsigned char>(c));
  return wide;
}

bool codeOf(wchar_t character, std::uint8_t& code) {
  if (character < 128) {
    code = static_cast<std::uint8_t>(character);
    return true;
  }
  for (unsigned candidate = 128; candidate < 256; ++candidate) {
    if (glyphTable()[candidate] == character) {
      code = static_cast<std::uint8_t>(candidate);
      return true;
    }
  }
  return false;
}

Text textOf(std::wstring_view wide) {
  Text text;
  text.reserve(wide.size());
  for (wchar_t character : wide) {
    std::uint8_t code = '?';
    codeOf(character, code);
    text += static_cast<char>(code);
  }
  return text;
}

wchar_t glyphOf(std::uint8_t code) { return glyphTable()[code]; }

}  // namespace console::windows
