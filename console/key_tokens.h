// The first step of reading keys from a terminal: its bytes cut into tokens (characters, ESC and
// the escape sequences), each with the bytes it took. What a token means as a PC key is the key
// decoder's business.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace console {

struct KeyToken {
  enum class Kind {
    character,      // one byte: ASCII, or a byte that does not begin well-formed UTF-8 (value)
    unicode,        // a well-formed UTF-8 character (value)
    escape,         // ESC on its own
    escapeBefore,   // ESC before a character byte or before "[" or "O" that begins no sequence (value)
    csi,            // ESC [ parameters final
    ss3,            // ESC O parameters final
    linuxFunction,  // ESC [ [ and a letter (final)
    pasteEnd,       // the end marker of a bracketed paste
    dropped,        // bytes that stand for nothing: a broken or malformed sequence, an unfinished one
    overlong,       // the start of a sequence too long to keep, up to the end of the bytes
  };
  Kind kind = Kind::dropped;
  std::size_t length = 0;
  char32_t value = 0;
  std::string_view parameters;  // a view into the bytes it was read from
  unsigned char final = 0;
  bool escapeFirst = false;  // a csi or ss3 token behind one more ESC
};

// How the bytes are to be read.
struct TokenRules {
  bool flushing = false;     // no byte follows in time: a token is not held back for more
  bool pasting = false;      // inside a bracketed paste: only its end marker is a sequence
  bool escapeJoins = true;   // ESC joins the character behind it, as a terminal's Alt sends it
};

// The token at the front of bytes (not empty); nothing while it may still grow with more bytes.
std::optional<KeyToken> nextToken(std::string_view bytes, const TokenRules& rules);

// The rest of an overlong sequence, which is dropped up to and with its final byte by the same
// rules that end a sequence of ordinary length, whatever pieces it comes in.
class OverlongSequence {
 public:
  // Starts at an overlong token of bytes.
  void start(std::string_view token);
  bool active() const { return part_ != Part::none; }
  void stop() { part_ = Part::none; }
  // How many of the bytes still belong to it; it ends with them when fewer than all do.
  std::size_t skip(std::string_view bytes);

 private:
  enum class Part { none, csiParameters, csiIntermediates, ss3Parameters };
  Part part_ = Part::none;
};

}  // namespace console
