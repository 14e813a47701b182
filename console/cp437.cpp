#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/charset.h"

namespace console {

namespace {

// The UTF-8 glyph of every code page 437 code. 0 shows as a blank; 1-31 and 127 show the pictures
// the PC's character generator draws for them; 255 is the no-break space.
constexpr std::array<std::string_view, 256> utf8Glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// ASCII look-alikes: box lines as + - |, shades and blocks as #, accented letters as their base
// letter, other symbols as the closest ASCII character.
constexpr std::string_view asciiControls = " oo*****#o#oodd*><|!PS-|^v><L-^v";
// Sixteen codes a row from 128 on: 196, a horizontal line, is index 68, the fifth character of the
// fifth row, "-".
constexpr std::string_view asciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

// glyphAscii indexes both strings without a bounds check, so a character lost or added must stop
// the build.
static_assert(asciiControls.size() == 32 && asciiHigh.size() == 128);
static_assert(std::all_of(utf8Glyphs.begin(), utf8Glyphs.end(),
                          [](std::string_view glyph) { return glyph.size() <= longestGlyphUtf8; }));

// Characters and their codes, sorted by character: codes 128-255, and the pictures of 1-31 and 127.
struct CodeTables {
  std::array<std::pair<char32_t, std::uint8_t>, 128> high{};
  std::array<std::pair<char32_t, std::uint8_t>, 32> pictures{};
};

// Built inside a function-local static, so the sorting is done once and concurrent first calls are
// safe.
const CodeTables& codeTables() {
  static const CodeTables tables = [] {
    CodeTables t;
    for (int code = 128; code < 256; ++code) t.high[code - 128] = {glyphCharacter(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code)};
    for (int code = 1; code < 32; ++code) t.pictures[code - 1] = {glyphCharacter(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code)};
    // Codes 1 to 31 fill slots 0 to 30, which leaves the last slot for 127.
    t.pictures[31] = {glyphCharacter(127), 127};
    std::sort(t.high.begin(), t.high.end());
    std::sort(t.pictures.begin(), t.pictures.end());
    return t;
  }();
  return tables;
}

template <std::size_t n>
std::uint8_t lookUp(const std::array<std::pair<char32_t, std::uint8_t>, n>& table, char32_t character) {
  // Pairs compare by character first, and 0 is below every stored code, so the search lands on the
  // character's own entry if there is one. No table holds code 0, which keeps it free to mean
  // "none".
  auto found = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{character, 0});
  return found != table.end() && found->first == character ? found->second : 0;
}

}  // namespace

std::string_view glyphUtf8(std::uint8_t code) { return utf8Glyphs[code]; }

char glyphAscii(std::uint8_t code) {
  if (code < 32) return asciiControls[code];
  if (code == 127) return '^';
  if (code > 127) return asciiHigh[code - 128];
  return static_cast<char>(code);
}

char32_t glyphCharacter(std::uint8_t code) {
  const std::string_view glyph = glyphUtf8(code);
  // A one-byte glyph is its own character; a longer one is decoded, and the result is used
  // unchecked, so each longer table entry must stay valid UTF-8.
  if (glyph.size() == 1) return static_cast<unsigned char>(glyph[0]);
  return utf8Character(glyph)->second;
}

std::uint8_t cp437HighCodeOf(char32_t character) { return lookUp(codeTables().high, character); }

std::uint8_t cp437PictureCodeOf(char32_t character) { return lookUp(codeTables().pictures, character); }

}  // namespace console
