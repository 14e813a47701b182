#include "console/posix/locale.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "console/charset.h"
#include "console/host.h"
#include "console/text.h"

namespace console::host {

namespace {

// The charset part of a locale name ("de_DE.ISO-8859-1@euro" gives "ISO-8859-1"); empty when the
// name has none (C, POSIX), which is ASCII.
std::string codesetOf(const std::string& locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string::npos) return {};
  return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
}

// A byte that is not UTF-8: it becomes the stand-in once the text is read as UTF-8.
constexpr char notUtf8 = '\xff';

// A text in another charset as UTF-8, through iconv; bytes it cannot take become notUtf8.
std::string utf8Of(std::string_view text, const std::string& codeset) {
  std::string converted;
  iconv_t converter = codeset.empty() ? reinterpret_cast<iconv_t>(-1) : iconv_open("UTF-8", codeset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // ASCII: every other byte is no character.
    for (char c : text) converted += static_cast<unsigned char>(c) < 0x80 ? c : notUtf8;
    return converted;
  }
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    converted.append(buffer, static_cast<std::size_t>(out - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      converted += notUtf8;
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return converted;
}

}  // namespace

std::string localeName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

bool localeIsUtf8() {
  const std::string locale = toSmallLetters(localeName());
  return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

Text screenCellsOf(std::string_view hostText) {
  if (localeIsUtf8()) return cp437CellsOfUtf8(hostText);
  return cp437CellsOfUtf8(utf8Of(hostText, codesetOf(localeName())));
}

}  // namespace console::host
