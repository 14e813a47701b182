/*
 * Cuts one token off the front of a terminal's bytes, choosing the reading by the rules and the
 * first byte: pasted text, an ESC sequence or a character. The inner functions return a token of
 * length 0 to ask for more bytes, which nextToken turns into nothing; when flushing they settle
 * for what is there, so the caller can move on. A sequence that outgrows the length limit before
 * its final byte becomes an overlong token. The caller then starts OverlongSequence with it and
 * passes later bytes through skip, or the rest would be read as characters.
 */
#include "console/key_tokens.h"

#include "console/charset.h"

namespace console {

namespace {

constexpr char escape = '\x1b';
// Compared with the index of the final byte, so 32 bytes may come before it, ESC included.
constexpr std::size_t longestSequence = 32;
constexpr std::string_view pasteEndMarker = "\x1b[201~";

bool isParameter(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool isSs3Parameter(unsigned char c) { return (c >= '0' && c <= '9') || c == ';'; }
bool startsSequence(char c) { return c == '[' || c == 'O'; }

KeyToken token(KeyToken::Kind kind, std::size_t length, char32_t value = 0) {
  KeyToken made;
  made.kind = kind;
  made.length = length;
  made.value = value;
  return made;
}
KeyToken dropped(std::size_t length) { return token(KeyToken::Kind::dropped, length); }
// Held back for more bytes (a token of length 0) unless none will follow.
KeyToken onFlush(bool flushing, KeyToken flushed) { return flushing ? flushed : KeyToken{}; }

// For ESC [ 1 ; 5 A, parametersEnd is 5: the length is 6, the parameters are "1;5" and the final
// byte is 'A'.
KeyToken sequence(KeyToken::Kind kind, std::string_view bytes, std::size_t parametersEnd) {
  KeyToken made = token(kind, parametersEnd + 1);
  made.parameters = bytes.substr(2, parametersEnd - 2);
  made.final = static_cast<unsigned char>(bytes[parametersEnd]);
  return made;
}

std::optional<KeyToken> heldBack(const KeyToken& made) {
  if (made.length == 0) return std::nullopt;
  return made;
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
KeyToken linuxFunction(std::string_view bytes, bool flushing) {
  if (bytes.size() < 4) return onFlush(flushing, dropped(bytes.size()));
  const auto c = static_cast<unsigned char>(bytes[3]);
  // A final byte outside A to E is dropped with the sequence; any other byte, such as a new ESC,
  // is left to begin the next token.
  if (c < 'A' || c > 'E') return dropped(isFinal(c) ? 4 : 3);
  KeyToken made = token(KeyToken::Kind::linuxFunction, 4);
  made.final = c;
  return made;
}

// Pre: bytes start with ESC [.
KeyToken csi(std::string_view bytes, bool flushing) {
  if (bytes.size() == 2) return onFlush(flushing, token(KeyToken::Kind::escapeBefore, 2, '['));
  if (bytes[2] == '[') return linuxFunction(bytes, flushing);
  std::size_t at = 2;
  while (at < bytes.size() && isParameter(static_cast<unsigned char>(bytes[at]))) ++at;
  const std::size_t parametersEnd = at;
  // '$' ends rxvt's Shift forms of the "~" keys although it lies among the intermediate bytes.
  while (at < bytes.size() && bytes[at] != '$' && isIntermediate(static_cast<unsigned char>(bytes[at]))) ++at;
  if (at == bytes.size()) {
    // Comes before the hold-back, so an endless sequence cannot make the caller keep ever more
    // bytes.
    if (at > longestSequence) return token(KeyToken::Kind::overlong, at);
    return onFlush(flushing, dropped(at));
  }
  const auto final = static_cast<unsigned char>(bytes[at]);
  // A sequence broken off by a byte that cannot belong to it: drop what came, go on at that byte.
  if (final != '$' && !isFinal(final)) return dropped(at);
  // No key here uses intermediate bytes, so such a sequence goes as a whole: ESC [ 1 space q drops
  // five bytes.
  if (at != parametersEnd || at > longestSequence) return dropped(at + 1);
  return sequence(KeyToken::Kind::csi, bytes, parametersEnd);
}

// Pre: bytes start with ESC O. Application-mode cursor keys, F1 to F4, the keypad.
KeyToken ss3(std::string_view bytes, bool flushing) {
  if (bytes.size() == 2) return onFlush(flushing, token(KeyToken::Kind::escapeBefore, 2, 'O'));
  std::size_t at = 2;
  while (at < bytes.size() && isSs3Parameter(static_cast<unsigned char>(bytes[at]))) ++at;
  if (at == bytes.size()) {
    if (at > longestSequence) return token(KeyToken::Kind::overlong, at);
    return onFlush(flushing, dropped(at));
  }
  const auto final = static_cast<unsigned char>(bytes[at]);
  // With no parameters yet, this is ESC before a plain 'O', and the byte behind it is read next.
  if (!isFinal(final)) return at == 2 ? token(KeyToken::Kind::escapeBefore, 2, 'O') : dropped(at);
  if (at > longestSequence) return dropped(at + 1);
  return sequence(KeyToken::Kind::ss3, bytes, at);
}

KeyToken escapeSequence(std::string_view bytes, bool flushing) {
  return bytes[1] == '[' ? csi(bytes, flushing) : ss3(bytes, flushing);
}

KeyToken escapeAlone() { return token(KeyToken::Kind::escape, 1); }

// Pre: bytes start with ESC. An ESC before a sequence of a key joins it too (some terminals' Alt).
KeyToken escapeToken(std::string_view bytes, const TokenRules& rules) {
  if (bytes.size() == 1) return onFlush(rules.flushing, escapeAlone());
  if (startsSequence(bytes[1])) return escapeSequence(bytes, rules.flushing);
  if (!rules.escapeJoins) return escapeAlone();
  if (bytes[1] != escape) {
    const auto next = static_cast<unsigned char>(bytes[1]);
    // A byte from 0x80 up may begin a UTF-8 character, so ESC stands alone and leaves that
    // character whole.
    return next < 0x80 ? token(KeyToken::Kind::escapeBefore, 2, next) : escapeAlone();
  }
  if (bytes.size() == 2) return onFlush(rules.flushing, escapeAlone());
  if (!startsSequence(bytes[2])) return escapeAlone();
  // ESC ESC [ A is read from its second ESC as three bytes, then becomes a token of four with
  // escapeFirst set.
  KeyToken inner = escapeSequence(bytes.substr(1), rules.flushing);
  if (inner.length == 0) return inner;
  // Only the first ESC is given up here; the next call reads the second one again with what
  // follows it.
  if (inner.kind != KeyToken::Kind::csi && inner.kind != KeyToken::Kind::ss3) return escapeAlone();
  inner.length += 1;
  inner.escapeFirst = true;
  return inner;
}

KeyToken characterToken(std::string_view bytes, bool flushing) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  const KeyToken single = token(KeyToken::Kind::character, 1, byte);
  if (byte < 0x80) return single;
  const auto utf8 = utf8Character(bytes);
  if (!utf8) return single;
  // A length of 0 means the character is still incomplete; on a flush its first byte stands as a
  // single code.
  if (utf8->first == 0) return onFlush(flushing, single);
  return token(KeyToken::Kind::unicode, utf8->first, utf8->second);
}

KeyToken pastedToken(std::string_view bytes, bool flushing) {
  if (bytes[0] != escape) return characterToken(bytes, flushing);
  if (bytes.starts_with(pasteEndMarker)) return token(KeyToken::Kind::pasteEnd, pasteEndMarker.size());
  // ESC [ 2 may still become the end marker and waits; ESC [ A cannot, so its ESC is pasted as a
  // character.
  if (!flushing && pasteEndMarker.starts_with(bytes)) return KeyToken{};
  return escapeAlone();
}

}  // namespace

std::optional<KeyToken> nextToken(std::string_view bytes, const TokenRules& rules) {
  if (rules.pasting) return heldBack(pastedToken(bytes, rules.flushing));
  if (bytes[0] == escape) return heldBack(escapeToken(bytes, rules));
  return heldBack(characterToken(bytes, rules.flushing));
}

void OverlongSequence::start(std::string_view token) {
  if (token[1] == 'O') {
    part_ = Part::ss3Parameters;
  } else {
    // Once an intermediate byte has come, parameter bytes no longer belong, so the last byte tells
    // which part to resume in.
    part_ = isIntermediate(static_cast<unsigned char>(token.back())) ? Part::csiIntermediates : Part::csiParameters;
  }
}

std::size_t OverlongSequence::skip(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (part_ == Part::ss3Parameters) {
      if (isSs3Parameter(c)) continue;
    } else if (part_ == Part::csiParameters && isParameter(c)) {
      continue;
    } else if (c != '$' && isIntermediate(c)) {
      part_ = Part::csiIntermediates;
      continue;
    }
    // A final byte is counted in, a foreign one is left for the next token: "5;5A" gives 4, while
    // "5;5" before an ESC gives 3.
    const bool ends = part_ == Part::ss3Parameters ? isFinal(c) : (c == '$' || isFinal(c));
    part_ = Part::none;
    return ends ? at + 1 : at;
  }
  return bytes.size();
}

}  // namespace console
