// Host texts (a directory's name) shown on the screen: read in the locale's charset, one code page
// 437 cell per character.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "console/host.h"

namespace console {
namespace {

// Sets LC_ALL for one test and puts back what was there.
class LocaleSetting {
 public:
  explicit LocaleSetting(const char* locale) {
    if (const char* old = std::getenv("LC_ALL")) saved_ = old;
    setenv("LC_ALL", locale, 1);
  }
  ~LocaleSetting() {
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  LocaleSetting(const LocaleSetting&) = delete;
  LocaleSetting& operator=(const LocaleSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

struct HostTextCase {
  const char* locale;
  std::string hostText;
  std::string cells;
};

TEST(ScreenCellsOf, ReadsHostTextsInTheLocalesCharset) {
  const HostTextCase cases[] = {
      {"C.UTF-8", "C:\\HOME\\JOS\xc3\xa9", "C:\\HOME\\JOS\x82"},
      {"en_US.utf8", "\xe2\x94\x80 \xe4\xb8\xad", "\xc4 ?"},
      {"C.UTF-8", "JOS\xe9", "JOS?"},  // a Latin-1 name in a UTF-8 locale
      {"de_DE.ISO-8859-1", "JOS\xe9", "JOS\x82"},
      {"de_DE.ISO-8859-1@euro", "\xfc", "\x81"},
      {"ru_RU.KOI8-R", "\x80\xc1", "\xc4?"},  // a box line, and a Cyrillic letter code page 437 lacks
      {"C", "JOS\xc3\xa9", "JOS??"},
      {"POSIX", "MAIL\x01", "MAIL\x01"},
  };
  for (const auto& c : cases) {
    LocaleSetting locale(c.locale);
    EXPECT_EQ(host::screenCellsOf(c.hostText), c.cells) << c.locale << " " << c.hostText;
  }
}

}  // namespace
}  // namespace console
