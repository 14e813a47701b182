#include "console/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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
// the plain form "-12.5E+3" that from_chars understands.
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
  else if (c == '+') ++i;  // from_chars takes no plus sign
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

// For a number out of range (as decimalCharacters writes it): true when it is too small to hold,
// that is when the power of ten of its first digit other than 0 is negative.
bool tooSmallToHold(std::string_view plain) {
  const std::size_t exponentAt = plain.find('E');
  const std::string_view digits = plain.substr(0, exponentAt);
  long long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view power = plain.substr(exponentAt + 1);
    const bool negative = !power.empty() && power[0] == '-';
    if (!power.empty() && (power[0] == '-' || power[0] == '+')) power.remove_prefix(1);
    constexpr long long beyondAnyDigits = 1'000'000'000;
    for (char digit : power) exponent = std::min(exponent * 10 + (digit - '0'), beyondAnyDigits);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t first = digits.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  const long long place = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
  return place + exponent < 0;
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
  std::string plain = decimalCharacters(text);
  double value = 0;
  if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec == std::errc::result_out_of_range) {
    // Too large to hold reads as an infinity of its sign, too small as 0.
    value = tooSmallToHold(plain) ? 0.0 : plain[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

double roundHalfEven(double value) {
  double nearest = std::round(value);
  if (std::fabs(value - std::trunc(value)) == 0.5) nearest = 2.0 * std::round(value / 2.0);
  return nearest;
}

Text twoDigits(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", value);
  return digits;
}

}  // namespace console
