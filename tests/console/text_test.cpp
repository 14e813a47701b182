/*
 * Compares the text helpers, number reading, rounding and the run-time error report with fixed
 * expected values. Text positions count from 1, and 0 stands for "not found". The number cases
 * form a table that one parameterised test runs through, while the other tests call the functions
 * directly. The tests share no state, so they can run in any order.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/run_time_error.h"

namespace console {
namespace {

TEST(TextParts, ClipAtBothEnds) {
  // Lengths and starts past the end are clipped, not refused. From position 5 of the six letters a
  // length of 99 gives ET, and position 7, just past the last letter, gives an empty text.
  EXPECT_EQ(leftPart("PENNET", 3), "PEN");
  EXPECT_EQ(leftPart("PENNET", 99), "PENNET");
  EXPECT_EQ(leftPart("PENNET", 0), "");
  EXPECT_EQ(middlePart("PENNET", 2, 3), "ENN");
  EXPECT_EQ(middlePart("PENNET", 5, 99), "ET");
  EXPECT_EQ(middlePart("PENNET", 7, 1), "");
  EXPECT_EQ(middlePart("PENNET", 4), "NET");
}

TEST(TextParts, FindTrimAndCapitals) {
  // After C++ unescaping the text is C:\MAIL\R.MSG, so the first backslash is character 3; the
  // later one must not be reported.
  EXPECT_EQ(findText("C:\\MAIL\\R.MSG", "\\"), 3);
  EXPECT_EQ(findText("REPLY", "\\"), 0);
  // Only blanks are trimmed: the tab ends the trimming, and the blank after x stays.
  EXPECT_EQ(trimLeadingBlanks("  \tx "), "\tx ");
  EXPECT_EQ(trimLeadingBlanks("   "), "");
  EXPECT_EQ(toCapitals("y"), "Y");
  // The brace and the backquote are the ASCII neighbours of z and a, so they catch a range that is
  // one too wide. Bytes above 127 must come through unchanged.
  EXPECT_EQ(toCapitals("az{`\x84\xe1"), "AZ{`\x84\xe1");
  // Built from single characters because a plain string literal would end at the zero byte; both
  // bytes must survive.
  const Text f1{'\0', ';'};
  EXPECT_EQ(toCapitals(f1), f1);
}

TEST(TextParts, BuiltTexts) {
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(-2), "");
  EXPECT_EQ(copies(4, 205), "\xcd\xcd\xcd\xcd");
  // A text of one zero byte, which is not the same as an empty text.
  EXPECT_EQ(character(0), Text(1, '\0'));
  EXPECT_EQ(twoDigits(5), "05");
  EXPECT_EQ(twoDigits(42), "42");
}

struct NumberCase {
  const char* name;
  const char* text;
  double value;
};

class TextToNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(TextToNumber, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(textToNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumber,
    testing::Values(
        NumberCase{"StopsAtTheComma", "14,1", 14},
        NumberCase{"StopsAtTheCommaBeforeABlank", "15, 1", 15},
        NumberCase{"TwoDigitsBeforeTheComma", "30,4", 30},
        NumberCase{"OneDigitBeforeTheComma", "7,2", 7},
        NumberCase{"Empty", "", 0},
        NumberCase{"Hexadecimal", "&H0E", 14},
        NumberCase{"LowerCaseHexadecimal", "&hff", 255},
        NumberCase{"Octal", "&O17", 15},
        NumberCase{"OctalWithoutItsLetter", "&17", 15},
        NumberCase{"OctalStopsAtEight", "&18", 1},
        NumberCase{"AmpersandAlone", "&", 0},
        NumberCase{"UnknownBase", "&X1", 0},
        NumberCase{"BlankAfterTheAmpersand", "& H1", 0},
        NumberCase{"Exponent", "1.5E1", 15},
        NumberCase{"DoubleExponent", "2.5D0", 2.5},
        NumberCase{"NegativeExponent", "1E-2", 0.01},
        NumberCase{"ExponentWithoutDigits", "3E", 3},
        NumberCase{"LeadingTabs", "\t\t7", 7},
        NumberCase{"LeadingBlanksAndLineFeed", " \n 9", 9},
        NumberCase{"LeadingCarriageReturnStops", "\r9", 0},
        NumberCase{"LetterFirst", "x7", 0},
        NumberCase{"Negative", "-3", -3},
        NumberCase{"Plus", "+4", 4},
        NumberCase{"BlankAfterTheMinus", "- 3", -3},
        NumberCase{"WhiteSpaceBetweenDigits", "1 2\t3\r\n4", 1234},
        NumberCase{"PointFirst", ".5", 0.5},
        NumberCase{"SecondPointStops", "1.2.3", 1.2},
        NumberCase{"PointAlone", ".", 0},
        NumberCase{"MinusAlone", "-", 0},
        NumberCase{"ExponentLetterFirst", "E5", 0},
        NumberCase{"LettersAfterDigits", "12abc", 12},
        NumberCase{"Overflow", "1E999", HUGE_VAL},
        NumberCase{"NegativeOverflow", "-1E999", -HUGE_VAL},
        NumberCase{"Underflow", "1E-999", 0},
        NumberCase{"OverflowFromTheDigits", "1000E306", HUGE_VAL},
        NumberCase{"UnderflowFromTheDigits", "0.0001E-322", 0},
        NumberCase{"ExponentBeyondRangeBroughtBackByTheDigits", "-0.001E310", -1E307}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Digits beyond any range on either side of the point read as the nearest value a number holds.
TEST(TextToNumberOutOfRange, ManyDigitsReadAsTheNearestValue) {
  // With 325 zeros after the point the final 1 is worth 1E-326, too small for a double, yet E330
  // brings it back to 1E4.
  const std::string zeros(325, '0');
  EXPECT_EQ(textToNumber("0." + zeros + "1"), 0.0);
  EXPECT_EQ(textToNumber("-0." + zeros + "7"), 0.0);
  EXPECT_EQ(textToNumber("1" + zeros), HUGE_VAL);
  EXPECT_DOUBLE_EQ(textToNumber("0." + zeros + "1E330"), 1E4);
}

TEST(RoundHalfEven, HalfwayGoesToTheEvenNeighbour) {
  struct Case {
    double value, rounded;
  };
  // Near 2^52 doubles are still half a unit apart, so 2^52 - 1.5 is a true tie and goes to the
  // even 2^52 - 2. From 2^52 upwards every double is whole and must come back unchanged, as must
  // infinity.
  for (auto [value, rounded] : {Case{2.5, 2}, Case{3.5, 4}, Case{19.5, 20}, Case{30.5, 30}, Case{0.5, 0},
                                Case{-2.5, -2}, Case{2.4, 2}, Case{2.6, 3}, Case{-1.6, -2}, Case{7, 7},
                                Case{-0.4, 0}, Case{-3.5, -4}, Case{0x1p52 - 0.5, 0x1p52}, Case{0x1p52 - 1.5, 0x1p52 - 2},
                                Case{0x1p53 + 2, 0x1p53 + 2}, Case{1E300, 1E300}, Case{-HUGE_VAL, -HUGE_VAL}}) {
    EXPECT_EQ(roundHalfEven(value), rounded) << value;
  }
}

TEST(RunTimeErrorReport, LineNamesMessageModuleAndAddress) {
  // The module name fills at least eight columns before " at", hence three blanks after PENRUN;
  // the nine-letter name in the next test is not cut and gets one.
  EXPECT_EQ(reportLine({53, address::openForReading}, "PENRUN"),
            "File not found in module PENRUN   at address 0002:0001");
  EXPECT_EQ(reportLine({62, address::pollKey}, "PENNET"),
            "Input past end of file in module PENNET   at address 0001:0005");
  EXPECT_EQ(reportLine({5, Address{0xab, 0x1c}}, "PENNET"),
            "Illegal function call in module PENNET   at address 00AB:001C");
}

TEST(RunTimeErrorReport, MessagesAndUnknownNumbers) {
  EXPECT_EQ(errorMessage(5), "Illegal function call");
  EXPECT_EQ(errorMessage(72), "Disk-media error");
  EXPECT_EQ(errorMessage(75), "Path/File access error");
  for (int number : {0, 1, 6, 56, 77, 255}) EXPECT_EQ(errorMessage(number), "Unprintable error") << number;
  EXPECT_EQ(reportLine({99, address::closeFile}, "LONGNAME9"), "Unprintable error in module LONGNAME9 at address 0002:0007");
}

TEST(RunTimeErrorReport, RaisingThrowsNumberAndAddress) {
  try {
    raiseRunTimeError(error::badFileMode, address::writeLine);
    // Reached only if the call returns; without it the test would pass with nothing checked.
    FAIL() << "nothing thrown";
  } catch (const RunTimeError& thrown) {
    EXPECT_EQ(thrown.number, 54);
    EXPECT_EQ(thrown.address, address::writeLine);
  }
}

}  // namespace
}  // namespace console
