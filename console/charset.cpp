/*
 * Decodes UTF-8 and re-encodes it in single-byte charsets. One strict decoder, which tells
 * malformed bytes from a character that merely ends too soon, serves both the validity scan and
 * the conversions. The scan carries an unfinished character from one piece to the next, so it must
 * be told where a line ends. The conversions see the whole text at once, so there an unfinished
 * character counts as malformed bytes.
 */
#include "console/charset.h"

#include "console/byte_scan.h"
#include "console/cp437.h"

namespace console {

namespace {

constexpr char32_t byteOrderMark = 0xfeff;
constexpr char32_t firstLatin1Printable = 0xa0;
constexpr char32_t lastLatin1 = 0xff;

// Goes through a text character by character: ASCII bytes, UTF-8 characters, and bytes that are
// neither (as nothing).
template <typename Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      visit(std::optional<char32_t>(byte));
      ++i;
      continue;
    }
    const auto character = utf8Character(text.substr(i));
    // Length 0 (a character cut by the end of the text) has to take the other branch: advancing by
    // it would loop forever.
    if (character && character->first > 0) {
      visit(std::optional<char32_t>(character->second));
      i += character->first;
    } else {
      visit(std::optional<char32_t>());
      // Only one byte is skipped, so a good character right after a stray lead byte is still
      // decoded.
      ++i;
    }
  }
}

}  // namespace

// Reads the first byte unchecked, so the view must not be empty.
std::optional<std::pair<std::size_t, char32_t>> utf8Character(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  // 0x80 to 0xbf only continue a character, 0xc0 and 0xc1 could only start overlong forms, and
  // leads above 0xf4 lie past U+10FFFF.
  if (lead < 0xc2 || lead > 0xf4) return std::nullopt;
  const std::size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
  const unsigned char low = (lead == 0xe0) ? 0xa0 : (lead == 0xf0) ? 0x90 : 0x80;
  const unsigned char high = (lead == 0xed) ? 0x9f : (lead == 0xf4) ? 0x8f : 0xbf;
  // Keeps the lead's payload bits: five, four or three for lengths 2, 3 and 4. For C3 A9 that is
  // 0x03, and the loop makes (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Reached only when every byte so far fits, so E2 82 reports length 0 while E2 41 reports
    // nothing.
    if (i == bytes.size()) return std::pair<std::size_t, char32_t>{0, 0};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return std::nullopt;
    value = (value << 6) | (next & 0x3fu);
  }
  return std::pair{length, value};
}

void Utf8Scan::take(std::string_view bytes) {
  // A failure is final: nothing sets valid_ back to true, on later lines either.
  if (!valid_) return;
  if (!pending_.empty()) {
    // The rest of a character that the last piece began.
    while (!pending_.empty() && !bytes.empty()) {
      // Byte by byte, so that pending_ never takes bytes beyond the character it completes.
      pending_ += bytes.front();
      bytes.remove_prefix(1);
      const auto character = utf8Character(pending_);
      if (!character) {
        valid_ = false;
        return;
      }
      if (character->first > 0) {
        multiByte_ = true;
        pending_.clear();
      }
    }
  }
  for (std::size_t i = 0; i < bytes.size();) {
    const char* high = findByte(bytes.data() + i, bytes.data() + bytes.size(), mayHoldHighByte,
                                [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    i = static_cast<std::size_t>(high - bytes.data());
    if (i == bytes.size()) return;
    const auto character = utf8Character(bytes.substr(i));
    if (!character) {
      valid_ = false;
      return;
    }
    if (character->first == 0) {
      pending_.assign(bytes.substr(i));
      return;
    }
    multiByte_ = true;
    i += character->first;
  }
}

void Utf8Scan::endLine() {
  if (!pending_.empty()) valid_ = false;
  pending_.clear();
}

bool isUtf8Text(std::string_view text) {
  Utf8Scan scan;
  scan.take(text);
  // Without this, a text that stops inside a character would still pass as valid.
  scan.endLine();
  return scan.isUtf8Text();
}

Text cp437CellsOfUtf8(std::string_view text) {
  Text cells;
  // No character yields more cells than it has bytes, so this is enough.
  cells.reserve(text.size());
  forEachCharacter(text, [&](std::optional<char32_t> character) {
    if (!character) {
      cells += standIn;
    } else if (*character < 0x80) {
      cells += static_cast<char>(*character);
    } else if (*character != byteOrderMark) {
      std::uint8_t code = cp437HighCodeOf(*character);
      if (code == 0) code = cp437PictureCodeOf(*character);
      cells += code != 0 ? static_cast<char>(code) : standIn;
    }
  });
  return cells;
}

std::optional<Charset> charsetNamed(std::string_view name) {
  const Text lower = toSmallLetters(name);
  if (lower == "cp437" || lower == "ibm437") return Charset::cp437;
  if (lower == "latin1" || lower == "iso-8859-1" || lower == "iso8859-1") return Charset::latin1;
  if (lower == "utf-8" || lower == "utf8") return Charset::utf8;
  return std::nullopt;
}

Text convertUtf8(std::string_view text, Charset charset) {
  if (charset == Charset::utf8) return Text(text);
  Text converted;
  converted.reserve(text.size());
  forEachCharacter(text, [&](std::optional<char32_t> character) {
    if (!character) {
      converted += '?';
    } else if (*character < 0x80) {
      converted += static_cast<char>(*character);
    } else if (*character == byteOrderMark) {
      // Invisible, and nothing that a reader in another charset could show.
    } else if (charset == Charset::latin1) {
      // U+0080 to U+009F are control codes in Latin-1, so they become "?" as well; U+00E9 becomes
      // the byte 0xE9.
      const bool inLatin1 = *character >= firstLatin1Printable && *character <= lastLatin1;
      converted += inLatin1 ? static_cast<char>(*character) : '?';
    } else {
      const std::uint8_t code = cp437HighCodeOf(*character);
      converted += code != 0 ? static_cast<char>(code) : '?';
    }
  });
  return converted;
}

}  // namespace console
