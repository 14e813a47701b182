// The locale's charset, as the C library would pick it from the environment.
#pragma once

#include <string>

namespace console::host {

// LC_ALL, else LC_CTYPE, else LANG: the first that is set; "C" when none is.
std::string localeName();
// True when the locale's name says UTF-8.
bool localeIsUtf8();

}  // namespace console::host
