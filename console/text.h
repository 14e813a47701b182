// Texts as the logic sees them: byte strings in code page 437, every byte a character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

using Text = std::string;

// The first n characters (all of them when n is beyond the length, none when n <= 0).
Text leftPart(std::string_view text, long n);
// From the 1-based start for length characters; a start beyond the end gives the empty text.
Text middlePart(std::string_view text, long start, long length);
// The rest of the text from the 1-based start.
Text middlePart(std::string_view text, long start);
// 1-based position of the first occurrence of needle, 0 when absent.
long findText(std::string_view haystack, std::string_view needle);
// Drops leading blanks (code 32 only; tabs stay).
Text trimLeadingBlanks(std::string_view text);
// Letters a to z become A to Z, or A to Z become a to z; every other code is kept.
constexpr char capitalOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char smallLetterOf(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
Text toCapitals(std::string_view text);
Text toSmallLetters(std::string_view text);
Text blanks(long n);
Text copies(long n, std::uint8_t character);
Text character(std::uint8_t code);

// The numeric value of a text: skips blanks, tabs and line feeds before the number and blanks, tabs,
// line feeds and carriage returns inside a decimal one; &H hex, &O or & followed by a digit octal;
// E or D exponents; 0 when nothing fits.
double textToNumber(std::string_view text);
// Rounds to the nearest whole number, a value exactly halfway going to the even neighbour.
double roundHalfEven(double value);

// Two digits with a leading zero (0 to 99).
Text twoDigits(int value);

}  // namespace console
