// Text in the charsets a user's mail files come in: UTF-8 recognised and decoded, its characters
// turned into code page 437 cells for the screen or into the reply's charset for a mail reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/text.h"

namespace console {

// A well-formed UTF-8 character of two to four bytes at the front: its length and value. Nothing
// when the bytes are not UTF-8; length 0 when they may still become it (the text ends too soon).
std::optional<std::pair<std::size_t, char32_t>> utf8Character(std::string_view bytes);

// Whether a text, fed in pieces (line by line, a line in as many runs as it comes), is valid UTF-8
// that holds at least one character of more than one byte. A character cut by a line end is not
// valid.
class Utf8Scan {
 public:
  void take(std::string_view bytes);
  void endLine();
  bool valid() const { return valid_; }
  bool multiByte() const { return multiByte_; }
  // Valid and with a multi-byte character: text that only reads right as UTF-8.
  bool isUtf8Text() const { return valid_ && multiByte_; }

 private:
  std::string pending_;  // the first bytes of a character whose rest has not come yet
  bool valid_ = true;
  bool multiByte_ = false;
};

// True when the whole text is valid UTF-8 with a multi-byte character.
bool isUtf8Text(std::string_view text);

// The code page 437 cells of a UTF-8 text, one per character: ASCII as it is, other characters as
// the code whose glyph they are (the pictures of codes 1-31 and 127 too), anything else, and any
// byte that is not UTF-8, as the stand-in. A byte order mark takes no cell.
Text cp437CellsOfUtf8(std::string_view text);

// The charsets a reply may be written in.
enum class Charset { cp437, latin1, utf8 };

// "cp437", "latin1" or "utf-8", in any case (also "ibm437", "iso-8859-1", "utf8"); nothing for
// any other name.
std::optional<Charset> charsetNamed(std::string_view name);

// A UTF-8 text written in the charset: ASCII as it is, every other character as its code in the
// charset, "?" where the charset has none. A byte order mark is dropped. Control codes have no
// printable form in a reply, so the pictures of code page 437's low codes become "?" too.
Text convertUtf8(std::string_view text, Charset charset);

}  // namespace console
