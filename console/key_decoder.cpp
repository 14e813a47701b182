#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/charset.h"

// Character bytes: a byte is its own key, except DEL (Backspace on most terminals) which is 8, a
// line feed which is Enter (scripts end their lines with it) and NUL (Ctrl+Space) which is the
// PC's Ctrl+2, character 0 and scan code 3.
//
// Bytes 128 to 255: a well-formed UTF-8 character is taken as the code page 437 code whose glyph
// it is, and dropped when code page 437 has no such glyph; a byte that does not begin well-formed
// UTF-8 is taken as the code itself, so a terminal that sends single-byte codes still works.
//
// Escape sequences are decoded whole; a complete one that names no key is dropped without leaving
// any of its bytes behind as characters.

namespace console {

namespace {

constexpr char escape = '\x1b';
constexpr std::size_t longestSequence = 32;

// Ordered by strength: when a terminal reports several, the strongest one picks the PC key.
enum class Modifier { none, shift, alt, ctrl };

enum class Named { f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, home, up, pageUp, left, right, end, down, pageDown, insert, del };

struct Key {
  Named name;
  Modifier modifier = Modifier::none;
};

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The PC scan codes of each key in its plain, Shift, Ctrl and Alt forms, in the order of Named.
constexpr std::array<ScanCodes, 22> scanCodes = {{
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 160},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
}};

Text extended(std::uint8_t scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }

Text textOf(Key key) {
  const ScanCodes& codes = scanCodes[static_cast<std::size_t>(key.name)];
  switch (key.modifier) {
    case Modifier::shift: return extended(codes.shift);
    case Modifier::ctrl: return extended(codes.ctrl);
    case Modifier::alt: return extended(codes.alt);
    case Modifier::none: break;
  }
  return extended(codes.plain);
}

Named functionKey(int index) { return static_cast<Named>(index); }  // 0 is F1

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifier modifierOf(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return Modifier::none;
  if (bits & 4) return Modifier::ctrl;
  if (bits & (2 | 8)) return Modifier::alt;
  return Modifier::shift;
}

// The scan code of Alt with a character key, 0 when the PC keyboard has none.
std::uint8_t altScanCode(unsigned char c) {
  static constexpr std::string_view topRow = "qwertyuiop", middleRow = "asdfghjkl", bottomRow = "zxcvbnm";
  const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
  if (auto at = topRow.find(static_cast<char>(lower)); at != std::string_view::npos) return static_cast<std::uint8_t>(16 + at);
  if (auto at = middleRow.find(static_cast<char>(lower)); at != std::string_view::npos) return static_cast<std::uint8_t>(30 + at);
  if (auto at = bottomRow.find(static_cast<char>(lower)); at != std::string_view::npos) return static_cast<std::uint8_t>(44 + at);
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  switch (c) {
    case '0': return 129;
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    case 127: case 8: return 14;  // Alt+Backspace
    case '\r': case '\n': return 28;  // Alt+Enter
    case '\t': return 165;  // Alt+Tab
    default: return 0;
  }
}

// What a run of bytes at the front of the input stands for.
struct Decoded {
  enum class Kind { nothing, key, cursorReport, pasteStart, pasteEnd, overlongCsiParameters, overlongCsiIntermediates, overlongSs3 };
  std::size_t length = 0;
  Kind kind = Kind::nothing;
  Text key;
  std::optional<Key> named;  // set when the key is a named key, so an ESC before it can add Alt
  std::pair<int, int> report{};
};

Decoded marker(std::size_t length, Decoded::Kind kind) {
  Decoded decoded;
  decoded.length = length;
  decoded.kind = kind;
  return decoded;
}
Decoded nothing(std::size_t length) { return marker(length, Decoded::Kind::nothing); }
Decoded keyText(std::size_t length, Text key) {
  Decoded decoded = marker(length, Decoded::Kind::key);
  decoded.key = std::move(key);
  return decoded;
}
Decoded namedKey(std::size_t length, Key key) {
  Decoded decoded = keyText(length, textOf(key));
  decoded.named = key;
  return decoded;
}

bool isParameter(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// The numbers of a parameter string "1;5"; empty fields count as 0. Nothing for private or
// sub-parameter forms, which no key uses.
std::optional<std::vector<int>> numbersOf(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (unsigned char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

std::optional<Key> arrowOrHome(unsigned char final) {
  switch (final) {
    case 'A': return Key{Named::up};
    case 'B': return Key{Named::down};
    case 'C': return Key{Named::right};
    case 'D': return Key{Named::left};
    case 'H': return Key{Named::home};
    case 'F': return Key{Named::end};
    case 'P': case 'Q': case 'R': case 'S': return Key{functionKey(final - 'P')};
    default: return std::nullopt;
  }
}

// "CSI n ~" keys of xterm, VT220, rxvt and the Linux console. rxvt and the Linux console send
// Shift+F3 to Shift+F10 as the VT220's F13 to F20.
std::optional<Key> tildeKey(int number) {
  switch (number) {
    case 1: case 7: return Key{Named::home};
    case 2: return Key{Named::insert};
    case 3: return Key{Named::del};
    case 4: case 8: return Key{Named::end};
    case 5: return Key{Named::pageUp};
    case 6: return Key{Named::pageDown};
    case 11: case 12: case 13: case 14: case 15: return Key{functionKey(number - 11)};
    case 17: case 18: case 19: case 20: case 21: return Key{functionKey(number - 12)};
    case 23: return Key{Named::f11};
    case 24: return Key{Named::f12};
    case 25: case 26: return Key{functionKey(number - 23), Modifier::shift};
    case 28: case 29: return Key{functionKey(number - 24), Modifier::shift};
    case 31: case 32: case 33: case 34: return Key{functionKey(number - 25), Modifier::shift};
    default: return std::nullopt;
  }
}

Decoded withModifier(std::size_t length, std::optional<Key> key, Modifier modifier) {
  if (!key) return nothing(length);
  key->modifier = std::max(key->modifier, modifier);
  return namedKey(length, *key);
}

// A complete CSI sequence: its parameters and final byte ('$', '^' and '@' end rxvt's Shift,
// Ctrl and Ctrl+Shift forms of the "~" keys).
Decoded csiKey(std::size_t length, std::string_view parameters, unsigned char final, bool expectingReport) {
  const auto numbers = numbersOf(parameters);
  if (!numbers) return nothing(length);
  const int first = (*numbers)[0];
  const Modifier modifier = numbers->size() > 1 ? modifierOf((*numbers)[1]) : Modifier::none;
  if (final == 'R' && expectingReport && numbers->size() == 2) {
    Decoded report = marker(length, Decoded::Kind::cursorReport);
    report.report = {first, (*numbers)[1]};
    return report;
  }
  switch (final) {
    case '~':
      if (first == 200) return marker(length, Decoded::Kind::pasteStart);
      return withModifier(length, tildeKey(first), modifier);
    case '$': return withModifier(length, tildeKey(first), Modifier::shift);
    case '^': case '@': return withModifier(length, tildeKey(first), Modifier::ctrl);
    case 'a': return namedKey(length, {Named::up, Modifier::shift});
    case 'b': return namedKey(length, {Named::down, Modifier::shift});
    case 'c': return namedKey(length, {Named::right, Modifier::shift});
    case 'd': return namedKey(length, {Named::left, Modifier::shift});
    case 'Z': return keyText(length, extended(15));  // Shift+Tab
    default:
      if (first > 1) return nothing(length);
      return withModifier(length, arrowOrHome(final), modifier);
  }
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
std::optional<Decoded> linuxFunctionKey(std::string_view bytes, bool flushing) {
  if (bytes.size() < 4) return flushing ? std::optional(nothing(bytes.size())) : std::nullopt;
  const auto c = static_cast<unsigned char>(bytes[3]);
  if (c >= 'A' && c <= 'E') return namedKey(4, {functionKey(c - 'A')});
  return nothing(isFinal(c) ? 4 : 3);
}

// Pre: bytes start with ESC [.
std::optional<Decoded> decodeCsi(std::string_view bytes, bool flushing, bool expectingReport) {
  if (bytes.size() == 2) return flushing ? std::optional(keyText(2, extended(altScanCode('[')))) : std::nullopt;
  if (bytes[2] == '[') return linuxFunctionKey(bytes, flushing);
  std::size_t at = 2;
  while (at < bytes.size() && isParameter(static_cast<unsigned char>(bytes[at]))) ++at;
  const std::size_t parametersEnd = at;
  while (at < bytes.size() && bytes[at] != '$' && isIntermediate(static_cast<unsigned char>(bytes[at]))) ++at;
  if (at == bytes.size()) {
    if (at > longestSequence) {
      return marker(at, at == parametersEnd ? Decoded::Kind::overlongCsiParameters : Decoded::Kind::overlongCsiIntermediates);
    }
    return flushing ? std::optional(nothing(at)) : std::nullopt;
  }
  const auto final = static_cast<unsigned char>(bytes[at]);
  // A sequence broken off by a byte that cannot belong to it: drop what came, go on at that byte.
  if (final != '$' && !isFinal(final)) return nothing(at);
  if (at != parametersEnd || at > longestSequence) return nothing(at + 1);
  return csiKey(at + 1, bytes.substr(2, parametersEnd - 2), final, expectingReport);
}

std::optional<Decoded> ss3Key(std::size_t length, std::string_view parameters, unsigned char final) {
  static constexpr std::string_view keypad = "*+,-./0123456789";  // SS3 j to SS3 y
  const auto numbers = numbersOf(parameters);
  const Modifier modifier = numbers ? modifierOf(numbers->back()) : Modifier::none;
  switch (final) {
    case 'M': return keyText(length, "\r");
    case 'I': return keyText(length, "\t");
    case 'X': return keyText(length, "=");
    case 'a': return namedKey(length, {Named::up, Modifier::ctrl});
    case 'b': return namedKey(length, {Named::down, Modifier::ctrl});
    case 'c': return namedKey(length, {Named::right, Modifier::ctrl});
    case 'd': return namedKey(length, {Named::left, Modifier::ctrl});
    default:
      if (final >= 'j' && final <= 'y') return keyText(length, Text(1, keypad[final - 'j']));
      return withModifier(length, arrowOrHome(final), modifier);
  }
}

// Pre: bytes start with ESC O. Application-mode cursor keys, F1 to F4, the keypad.
std::optional<Decoded> decodeSs3(std::string_view bytes, bool flushing) {
  if (bytes.size() == 2) return flushing ? std::optional(keyText(2, extended(altScanCode('O')))) : std::nullopt;
  std::size_t at = 2;
  while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
  if (at == bytes.size()) {
    if (at > longestSequence) return marker(at, Decoded::Kind::overlongSs3);
    return flushing ? std::optional(nothing(at)) : std::nullopt;
  }
  const auto final = static_cast<unsigned char>(bytes[at]);
  if (!isFinal(final)) return at == 2 ? keyText(2, extended(altScanCode('O'))) : nothing(at);
  if (at > longestSequence) return nothing(at + 1);
  return ss3Key(at + 1, bytes.substr(2, at - 2), final);
}

Decoded escapeKey() { return keyText(1, "\x1b"); }

std::optional<Decoded> decodeSequence(std::string_view bytes, bool flushing, bool expectingReport) {
  return bytes[1] == '[' ? decodeCsi(bytes, flushing, expectingReport) : decodeSs3(bytes, flushing);
}

bool startsSequence(char c) { return c == '[' || c == 'O'; }

// Pre: bytes start with ESC. ESC before a character is Alt with it; ESC before a key's sequence
// (some terminals' Alt) is the Alt form of the key.
std::optional<Decoded> decodeEscape(std::string_view bytes, bool flushing, bool expectingReport, bool escapeAsAlt) {
  if (bytes.size() == 1) return flushing ? std::optional(escapeKey()) : std::nullopt;
  if (startsSequence(bytes[1])) return decodeSequence(bytes, flushing, expectingReport);
  if (!escapeAsAlt) return escapeKey();
  if (bytes[1] == escape) {
    if (bytes.size() == 2) return flushing ? std::optional(escapeKey()) : std::nullopt;
    if (!startsSequence(bytes[2])) return escapeKey();
    const auto inner = decodeSequence(bytes.substr(1), flushing, expectingReport);
    if (!inner) return std::nullopt;
    if (!inner->named) return escapeKey();
    return withModifier(inner->length + 1, inner->named, Modifier::alt);
  }
  const std::uint8_t scanCode = altScanCode(static_cast<unsigned char>(bytes[1]));
  return scanCode ? keyText(2, extended(scanCode)) : escapeKey();
}

Decoded decodeCharacterByte(unsigned char byte) {
  switch (byte) {
    case 0: return keyText(1, extended(3));
    case '\n': return keyText(1, "\r");
    case 127: return keyText(1, "\b");
    default: return keyText(1, Text(1, static_cast<char>(byte)));
  }
}

std::optional<Decoded> decodeCharacter(std::string_view bytes, bool flushing) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte < 0x80) return decodeCharacterByte(byte);
  const auto utf8 = utf8Character(bytes);
  if (!utf8) return decodeCharacterByte(byte);
  if (utf8->first == 0) return flushing ? std::optional(decodeCharacterByte(byte)) : std::nullopt;
  const std::uint8_t code = cp437HighCodeOf(utf8->second);
  return code ? keyText(utf8->first, Text(1, static_cast<char>(code))) : nothing(utf8->first);
}

// Inside a bracketed paste only its end marker is a sequence; every other byte is a plain key.
std::optional<Decoded> decodePasted(std::string_view bytes, bool flushing) {
  static constexpr std::string_view pasteEnd = "\x1b[201~";
  if (bytes[0] != escape) return decodeCharacter(bytes, flushing);
  if (bytes.starts_with(pasteEnd)) return marker(pasteEnd.size(), Decoded::Kind::pasteEnd);
  if (!flushing && pasteEnd.starts_with(bytes)) return std::nullopt;
  return escapeKey();
}

}  // namespace

std::vector<Text> KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  return decode(false);
}

bool KeyDecoder::pending() const { return !pending_.empty() || skipping_ != Skip::none; }

std::vector<Text> KeyDecoder::flushPending() {
  auto keys = decode(true);
  skipping_ = Skip::none;
  return keys;
}

void KeyDecoder::expectCursorReport() { expectingReport_ = true; }

std::optional<std::pair<int, int>> KeyDecoder::takeCursorReport() { return std::exchange(report_, std::nullopt); }

// The bytes of an overlong sequence up to and with its final byte, by the same rules that end a
// sequence of ordinary length, so that how the bytes were split across reads makes no difference.
std::size_t KeyDecoder::skipSequence(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (skipping_ == Skip::ss3Parameters) {
      if ((c >= '0' && c <= '9') || c == ';') continue;
    } else if (skipping_ == Skip::csiParameters && isParameter(c)) {
      continue;
    } else if (c != '$' && isIntermediate(c)) {
      skipping_ = Skip::csiIntermediates;
      continue;
    }
    const bool ends = skipping_ == Skip::ss3Parameters ? isFinal(c) : (c == '$' || isFinal(c));
    skipping_ = Skip::none;
    return ends ? at + 1 : at;
  }
  return bytes.size();
}

std::vector<Text> KeyDecoder::decode(bool flushing) {
  std::vector<Text> keys;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    if (skipping_ != Skip::none) {
      rest.remove_prefix(skipSequence(rest));
      continue;
    }
    const auto decoded = pasting_ ? decodePasted(rest, flushing)
                         : rest[0] == escape ? decodeEscape(rest, flushing, expectingReport_, escapeAsAlt_)
                                             : decodeCharacter(rest, flushing);
    if (!decoded) break;
    switch (decoded->kind) {
      case Decoded::Kind::key: keys.push_back(decoded->key); break;
      case Decoded::Kind::cursorReport: report_ = decoded->report, expectingReport_ = false; break;
      case Decoded::Kind::pasteStart: pasting_ = true; break;
      case Decoded::Kind::pasteEnd: pasting_ = false; break;
      case Decoded::Kind::overlongCsiParameters: skipping_ = Skip::csiParameters; break;
      case Decoded::Kind::overlongCsiIntermediates: skipping_ = Skip::csiIntermediates; break;
      case Decoded::Kind::overlongSs3: skipping_ = Skip::ss3Parameters; break;
      case Decoded::Kind::nothing: break;
    }
    rest.remove_prefix(decoded->length);
  }
  pending_ = Text(rest);
  return keys;
}

}  // namespace console
