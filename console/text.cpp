#include "console/text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace console {

Text leftPart(std::string_view text, long n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}


Text middlePart(std::string_view text, long start, long length) {
  if (length <= 0) return {};
  auto first = static_cast<std::size_t>(std::max(start, 1L) - 1);
  if (first >= text.size()) return {};
  return Text(text.substr(first, static_cast<std::size_t>(length)));
}

Text middlePart(std::string_view text, long start) {
  return middlePart(text, start, static_cast<long>(text.size()));
}

long findText(std::string_view haystack, std::string_view needle) {
  auto found = haystack.find(needle);
  return found == std::string_view::npos ? 0 : static_cast<long>(found) + 1;
}

Text trimLeadingBlanks(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Text(text.substr(first));
}

Text toCapitals(std::string_view text) {
  Text result(text);
  for (char& c : result) c = capitalOf(c);
  return result;
}

Text toSmallLetters(std::string_view text) {
  Text result(text);
  for (char& c : result) c = smallLetterOf(c);
  return result;
}

Text blanks(long n) { return copies(n, ' '); }

Text copies(long n, std::uint8_t code) {
  if (n <= 0) return {};
  return Text(static_cast<std::size_t>(n), static_cast<char>(code));
}

Text character(std::uint8_t code) { return Text(1, static_cast<char>(code)); }

namespace {

bool isBlankBefore(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isBlankInside(char c) { return isBlankBefore(c) || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
  int value = -1;
  if (isDigit(c)) value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The digits of base 8 or 16 that follow, nothing skipped.
double radixNumber(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    int digit = digitValue(c, base);
    if (digit < 0) break;
    value = value * base + digit;
  }
  return value;
}

// Reads a decimal number with blanks, tabs and line ends between its characters left out, into
// the plain form "-12.5E+3" that strtod understands.
std::string decimalCharacters(std::string_view text) {
  std::string plain;
  std::size_t i = 0;
  auto next = [&]() -> char {
    while (i < text.size() && isBlankInside(text[i])) ++i;
    return i < text.size() ? text[i] : '\0';
  };
  auto take = [&](char c) { plain += c; ++i; };
  // Only blanks, tabs and line feeds come before the number, and they are gone already.
  if (text.empty() || isBlankInside(text[0])) return {};
  if (char c = next(); c == '-') take(c);
  else if (c == '+') ++i;
  bool anyDigit = false;
  while (isDigit(next())) take(text[i]), anyDigit = true;
  if (next() == '.') {
    take('.');
    while (isDigit(next())) take(text[i]), anyDigit = true;
  }
  if (!anyDigit) return {};
  if (char c = next(); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    std::string exponent = "E";
    ++i;
    if (char sign = next(); sign == '+' || sign == '-') exponent += sign, ++i;
    bool exponentDigit = false;
    while (isDigit(next())) exponent += text[i++], exponentDigit = true;
    if (exponentDigit) plain += exponent;
  }
  return plain;
}

}  // namespace

double textToNumber(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && isBlankBefore(text[first])) ++first;
  text.remove_prefix(first);
  if (!text.empty() && text[0] == '&') {
    if (text.size() >= 2 && (text[1] == 'H' || text[1] == 'h')) return radixNumber(text.substr(2), 16);
    if (text.size() >= 2 && (text[1] == 'O' || text[1] == 'o')) return radixNumber(text.substr(2), 8);
    if (text.size() >= 2 && isDigit(text[1])) return radixNumber(text.substr(1), 8);
    return 0;
  }
  // The C library's own conversion, in the C locale the programs never leave: what is too large to
  // hold reads as an infinity of its sign, too small as 0. (The C++ library's reads its numbers
  // only with the maths library loaded beside the program.)
  return std::strtod(decimalCharacters(text).c_str(), nullptr);
}

// Whole numbers by conversion, so that the program needs no maths library.
double roundHalfEven(double value) {
  constexpr double allWhole = 0x1p52;  // from here on every value is a whole number
  if (!(std::fabs(value) < allWhole)) return value;
  const double whole = static_cast<double>(static_cast<std::int64_t>(value));  // towards zero
  const double away = std::fabs(value - whole);
  const double step = value < 0 ? -1.0 : 1.0;
  const bool odd = static_cast<std::int64_t>(whole) % 2 != 0;
  const double nearest = away > 0.5 || (away == 0.5 && odd) ? whole + step : whole;
  return std::copysign(nearest, value);
}

Text twoDigits(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", value);
  return digits;
}

}  // namespace console
