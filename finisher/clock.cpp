// The clock on the main screen: the time of day in 12-hour form with seconds at row 3, column 59,
// in the colours that configuration line 5 names.
#include "finisher/finisher.h"

namespace finisher {

namespace {

constexpr int clockRow = 3;
constexpr int clockColumn = 59;
// The first character of line 5 that is read for the foreground.
constexpr long foregroundStart = 7;

// Colours the screen cannot show never end the program: such a foreground becomes bright white,
// such a background black, so the clock stays readable.
constexpr int fallbackForeground = 15;
constexpr int fallbackBackground = 0;
constexpr int highestForeground = 31;
constexpr int highestBackground = 15;

// A colour number, taken to the nearest whole number (halfway to even), or the fallback when it
// lies outside 0 to highest; then the whole number is kept as the one that is not a colour.
int colourOrFallback(double number, int highest, int fallback, std::optional<double>& notAColour) {
  const double whole = console::roundHalfEven(number);
  if (!(whole >= 0 && whole <= highest)) {
    notAColour = whole;
    return fallback;
  }
  return static_cast<int>(whole);
}

}  // namespace

ClockColours clockColoursOf(const Text& configurationLine5) {
  // The foreground is read from character 7 for as many characters as the first comma's position,
  // the background from behind that comma; without a comma the whole line is the background.
  const long comma = console::findText(configurationLine5, ",");
  const Text foregroundText = console::middlePart(configurationLine5, foregroundStart, comma);
  const Text backgroundText = console::middlePart(configurationLine5, comma + 1);
  ClockColours colours;
  colours.foreground = colourOrFallback(console::textToNumber(foregroundText), highestForeground, fallbackForeground,
                                        colours.foregroundNotAColour);
  colours.background = colourOrFallback(console::textToNumber(backgroundText), highestBackground, fallbackBackground,
                                        colours.backgroundNotAColour);
  return colours;
}

std::chrono::milliseconds showClock(Services& services, ClockColours colours) {
  const console::LocalTime now = services.system.localTime();
  const Text clockText = twelveHourTime(console::timeOfDayTextOf(now), Seconds::shown);
  services.screenAndKeyboard.placeCursor(clockRow, clockColumn);
  services.screenAndKeyboard.setColours(colours.foreground, colours.background);
  services.screenAndKeyboard.printText(clockText, console::LineEnd::follows);
  return console::timeOfDayTextChangesIn(now);
}

}  // namespace finisher
