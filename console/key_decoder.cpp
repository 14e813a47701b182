#include "console/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "console/cp437.h"
#include "console/pc_keys.h"

// Character bytes: a byte is its own key, except DEL (Backspace on most terminals) which is
// Backspace, a line feed which is Enter (scripts end their lines with it) and NUL (Ctrl+Space)
// which is the PC's Ctrl+2.
//
// Bytes 128 to 255: a well-formed UTF-8 character is taken as the code page 437 code whose glyph
// it is, and dropped when code page 437 has no such glyph; a byte that does not begin well-formed
// UTF-8 is taken as the code itself, so a terminal that sends single-byte codes still works.
//
// Escape sequences are decoded whole; a complete one that names no key is dropped without leaving
// any of its bytes behind as characters.

namespace console {

namespace {

struct NamedKey {
  PcKey key;
  Modifier modifier = Modifier::none;
};

// What a token stands for.
struct Meaning {
  enum class Kind { nothing, key, cursorReport, pasteStart };
  Kind kind = Kind::nothing;
  Text key;
  std::optional<NamedKey> named;  // set when the key is a named key, so an ESC before it can add Alt
  std::pair<int, int> report{};
};

Meaning keyMeaning(Text key) {
  Meaning meaning;
  meaning.kind = Meaning::Kind::key;
  meaning.key = std::move(key);
  return meaning;
}
Meaning namedMeaning(NamedKey named) {
  Meaning meaning = keyMeaning(keyText(named.key, named.modifier));
  meaning.named = named;
  return meaning;
}
Meaning kindOnly(Meaning::Kind kind) {
  Meaning meaning;
  meaning.kind = kind;
  return meaning;
}

PcKey functionKey(int index) { return static_cast<PcKey>(static_cast<int>(PcKey::f1) + index); }  // 0 is F1

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifier modifierOf(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return Modifier::none;
  if (bits & 4) return Modifier::ctrl;
  if (bits & (2 | 8)) return Modifier::alt;
  return Modifier::shift;
}

Meaning withModifier(std::optional<NamedKey> key, Modifier modifier) {
  if (!key) return {};
  key->modifier = std::max(key->modifier, modifier);
  return namedMeaning(*key);
}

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

std::optional<NamedKey> arrowOrHome(unsigned char final) {
  switch (final) {
    case 'A': return NamedKey{PcKey::up};
    case 'B': return NamedKey{PcKey::down};
    case 'C': return NamedKey{PcKey::right};
    case 'D': return NamedKey{PcKey::left};
    case 'H': return NamedKey{PcKey::home};
    case 'F': return NamedKey{PcKey::end};
    case 'P': case 'Q': case 'R': case 'S': return NamedKey{functionKey(final - 'P')};
    default: return std::nullopt;
  }
}

// "CSI n ~" keys of xterm, VT220, rxvt and the Linux console. rxvt and the Linux console send
// Shift+F3 to Shift+F10 as the VT220's F13 to F20.
std::optional<NamedKey> tildeKey(int number) {
  switch (number) {
    case 1: case 7: return NamedKey{PcKey::home};
    case 2: return NamedKey{PcKey::insert};
    case 3: return NamedKey{PcKey::del};
    case 4: case 8: return NamedKey{PcKey::end};
    case 5: return NamedKey{PcKey::pageUp};
    case 6: return NamedKey{PcKey::pageDown};
    case 11: case 12: case 13: case 14: case 15: return NamedKey{functionKey(number - 11)};
    case 17: case 18: case 19: case 20: case 21: return NamedKey{functionKey(number - 12)};
    case 23: return NamedKey{PcKey::f11};
    case 24: return NamedKey{PcKey::f12};
    case 25: case 26: return NamedKey{functionKey(number - 23), Modifier::shift};
    case 28: case 29: return NamedKey{functionKey(number - 24), Modifier::shift};
    case 31: case 32: case 33: case 34: return NamedKey{functionKey(number - 25), Modifier::shift};
    default: return std::nullopt;
  }
}

// A CSI sequence by its parameters and final byte ('$', '^' and '@' end rxvt's Shift, Ctrl and
// Ctrl+Shift forms of the "~" keys).
Meaning csiMeaning(const KeyToken& token, bool expectingReport) {
  const auto numbers = numbersOf(token.parameters);
  if (!numbers) return {};
  const int first = (*numbers)[0];
  const Modifier modifier = numbers->size() > 1 ? modifierOf((*numbers)[1]) : Modifier::none;
  if (token.final == 'R' && expectingReport && numbers->size() == 2) {
    Meaning report = kindOnly(Meaning::Kind::cursorReport);
    report.report = {first, (*numbers)[1]};
    return report;
  }
  switch (token.final) {
    case '~':
      if (first == 200) return kindOnly(Meaning::Kind::pasteStart);
      return withModifier(tildeKey(first), modifier);
    case '$': return withModifier(tildeKey(first), Modifier::shift);
    case '^': case '@': return withModifier(tildeKey(first), Modifier::ctrl);
    case 'a': return namedMeaning({PcKey::up, Modifier::shift});
    case 'b': return namedMeaning({PcKey::down, Modifier::shift});
    case 'c': return namedMeaning({PcKey::right, Modifier::shift});
    case 'd': return namedMeaning({PcKey::left, Modifier::shift});
    case 'Z': return keyMeaning(extendedKey(shiftTabScanCode));
    default:
      if (first > 1) return {};
      return withModifier(arrowOrHome(token.final), modifier);
  }
}

Meaning ss3Meaning(const KeyToken& token) {
  static constexpr std::string_view keypad = "*+,-./0123456789";  // SS3 j to SS3 y
  const auto numbers = numbersOf(token.parameters);
  const Modifier modifier = numbers ? modifierOf(numbers->back()) : Modifier::none;
  switch (token.final) {
    case 'M': return keyMeaning(Text(1, enterKey));
    case 'I': return keyMeaning(Text(1, tabKey));
    case 'X': return keyMeaning("=");
    case 'a': return namedMeaning({PcKey::up, Modifier::ctrl});
    case 'b': return namedMeaning({PcKey::down, Modifier::ctrl});
    case 'c': return namedMeaning({PcKey::right, Modifier::ctrl});
    case 'd': return namedMeaning({PcKey::left, Modifier::ctrl});
    default:
      if (token.final >= 'j' && token.final <= 'y') return keyMeaning(Text(1, keypad[token.final - 'j']));
      return withModifier(arrowOrHome(token.final), modifier);
  }
}

Text characterKey(char32_t byte) {
  switch (byte) {
    case 0: return extendedKey(ctrl2ScanCode);
    case '\n': return Text(1, enterKey);
    case 127: return Text(1, backspaceKey);
    default: return Text(1, static_cast<char>(byte));
  }
}

Meaning unicodeMeaning(char32_t character) {
  const std::uint8_t code = cp437HighCodeOf(character);
  if (code == 0) return {};
  return keyMeaning(Text(1, static_cast<char>(code)));
}

// The meaning of a token as it stands, without an ESC before it.
Meaning meaningOf(const KeyToken& token, bool expectingReport) {
  switch (token.kind) {
    case KeyToken::Kind::character: return keyMeaning(characterKey(token.value));
    case KeyToken::Kind::unicode: return unicodeMeaning(token.value);
    case KeyToken::Kind::escape: return keyMeaning(Text(1, escKey));
    case KeyToken::Kind::csi: return csiMeaning(token, expectingReport);
    case KeyToken::Kind::ss3: return ss3Meaning(token);
    case KeyToken::Kind::linuxFunction: return namedMeaning({functionKey(token.final - 'A')});
    default: return {};
  }
}

// A VT220 in 8-bit mode sends the one-byte C1 controls CSI (0x9B) and SS3 (0x8F) where others send
// ESC [ and ESC O: at the start of a token (never inside a UTF-8 character) they are taken as those.
void expandC1Control(Text& bytes, std::size_t at) {
  const auto byte = static_cast<unsigned char>(bytes[at]);
  if (byte == 0x9b) bytes.replace(at, 1, "\x1b[");
  if (byte == 0x8f) bytes.replace(at, 1, "\x1bO");
}

}  // namespace

std::vector<Text> KeyDecoder::feed(std::string_view bytes) {
  std::vector<Text> keys = takeLateRest(bytes);
  pending_.append(bytes);
  for (Text& key : decode(false)) keys.push_back(std::move(key));
  return noteKeys(std::move(keys));
}

std::vector<Text> KeyDecoder::noteKeys(std::vector<Text> keys) {
  if (!keys.empty()) keyCameSinceQuestion_ = true;
  return keys;
}

std::vector<Text> KeyDecoder::timeOut() {
  const bool sequenceStart = !pasting_ && pending_.starts_with(escKey) &&
                             (pending_.size() == 1 || pending_[1] == '[' || pending_[1] == 'O');
  const Text start = pending_;
  auto keys = flushPending();
  if (sequenceStart) lateStart_ = start;
  return noteKeys(std::move(keys));
}

// Bytes that come while a timed-out sequence start is remembered. When they continue it into a
// key's whole sequence they are that key (the start already gave its own keys); while they may
// still continue it they belong to it; anything else is read as it is.
std::vector<Text> KeyDecoder::takeLateRest(std::string_view& bytes) {
  std::vector<Text> keys;
  const Text start = std::exchange(lateStart_, Text());
  if (start.empty() || bytes.empty() || bytes[0] == escKey || !pending_.empty()) return keys;
  const Text joined = start + Text(bytes);
  const auto token = nextToken(joined, {.escapeJoins = escapeAsAlt_});
  if (!token) {
    lateStart_ = joined;
    bytes = {};
    return keys;
  }
  const bool keySequence = token->kind == KeyToken::Kind::csi || token->kind == KeyToken::Kind::ss3 ||
                           token->kind == KeyToken::Kind::linuxFunction;
  if (!keySequence || token->length <= start.size()) return keys;
  take(*token, keys);
  bytes.remove_prefix(token->length - start.size());
  return keys;
}

bool KeyDecoder::pending() const { return !pending_.empty() || overlong_.active(); }

std::vector<Text> KeyDecoder::flushPending() {
  auto keys = decode(true);
  overlong_.stop();
  return keys;
}

void KeyDecoder::expectCursorReport() {
  expectingReport_ = true;
  keyCameSinceQuestion_ = false;
}

bool KeyDecoder::holdsReportStart() const {
  if (!expectingReport_ || pasting_ || !pending_.starts_with(escKey)) return false;
  if (pending_.size() == 1) return !keyCameSinceQuestion_;
  if (pending_[1] != '[') return false;
  const std::string_view numbers = std::string_view(pending_).substr(2);
  return std::ranges::all_of(numbers, [](char c) { return c == ';' || (c >= '0' && c <= '9'); }) &&
         std::ranges::count(numbers, ';') <= 1;
}

std::optional<std::pair<int, int>> KeyDecoder::takeCursorReport() { return std::exchange(report_, std::nullopt); }

// ESC before a character is Alt with it, ESC before a key's sequence the Alt form of that key;
// without such a form the ESC is Esc on its own and what follows means what it means alone.
void KeyDecoder::takeEscaped(const KeyToken& token, std::vector<Text>& keys) {
  if (token.kind == KeyToken::Kind::escapeBefore) {
    if (const std::uint8_t scanCode = altScanCodeOf(static_cast<char>(token.value))) {
      keys.push_back(extendedKey(scanCode));
      return;
    }
    keys.push_back(Text(1, escKey));
    keys.push_back(characterKey(token.value));
    return;
  }
  KeyToken alone = token;
  alone.escapeFirst = false;
  const Meaning meaning = meaningOf(alone, expectingReport_);
  if (meaning.named) {
    keys.push_back(withModifier(meaning.named, Modifier::alt).key);
    return;
  }
  keys.push_back(Text(1, escKey));
  take(alone, keys);
}

void KeyDecoder::take(const KeyToken& token, std::vector<Text>& keys) {
  if (token.escapeFirst || token.kind == KeyToken::Kind::escapeBefore) return takeEscaped(token, keys);
  const Meaning meaning = meaningOf(token, expectingReport_);
  switch (meaning.kind) {
    case Meaning::Kind::key: keys.push_back(meaning.key); break;
    case Meaning::Kind::cursorReport: report_ = meaning.report, expectingReport_ = false; break;
    case Meaning::Kind::pasteStart: pasting_ = true; break;
    case Meaning::Kind::nothing: break;
  }
}

std::vector<Text> KeyDecoder::decode(bool flushing) {
  std::vector<Text> keys;
  std::size_t at = 0;
  while (at < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(at);
    if (overlong_.active()) {
      at += overlong_.skip(rest);
      continue;
    }
    if (!pasting_) {
      expandC1Control(pending_, at);
      rest = std::string_view(pending_).substr(at);
    }
    const auto token = nextToken(rest, {.flushing = flushing, .pasting = pasting_, .escapeJoins = escapeAsAlt_});
    if (!token) break;
    if (token->kind == KeyToken::Kind::overlong) {
      overlong_.start(rest.substr(0, token->length));
    } else if (token->kind == KeyToken::Kind::pasteEnd) {
      pasting_ = false;
    } else {
      take(*token, keys);
    }
    at += token->length;
  }
  pending_.erase(0, at);
  return keys;
}

}  // namespace console
