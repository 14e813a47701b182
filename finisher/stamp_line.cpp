// The stamp line that closes every signed reply, and the 12-hour time it and the clock show.
#include <cstdlib>

#include "console/version.h"
#include "finisher/finisher.h"
#include "finisher/internal.h"

namespace finisher {

namespace {

const Text tagText = "*Pennet " + Text(console::shownVersion) + " * ";
constexpr long skippedCharacters = 5;

// A field in use: the words after the first five characters of its line, then its value. A line
// in use that is shorter than that has no words, so the field is its value alone.
Text field(const Text& configurationLine, const Text& value) {
  if (switchedOff(configurationLine)) return {};
  return console::middlePart(configurationLine, skippedCharacters + 1) + value;
}

}  // namespace

Text twelveHourTime(const Text& timeOfDay, Seconds seconds) {
  const int hour = std::atoi(console::leftPart(timeOfDay, 2).c_str());
  const Text suffix = hour >= 12 ? " PM" : " AM";
  const int shownHour = hour > 12 ? hour - 12 : hour;
  return console::twoDigits(shownHour) + console::middlePart(timeOfDay, 3, seconds == Seconds::shown ? 6 : 3) + suffix;
}

std::array<Text, 4> stampLineParts(const std::array<Text, 5>& configurationLines, const Text& dateText,
                                   const Text& timeOfDay) {
  const Text timeText = twelveHourTime(timeOfDay, Seconds::leftOut);
  return {tagText, field(configurationLines[1], dateText), field(configurationLines[2], timeText),
          field(configurationLines[3], "")};
}

void writeStampLine(Services& services, const Job& job) {
  Text stampLine;
  for (const Text& part : stampLineParts(job.configurationLines, services.system.dateText(), services.system.timeOfDayText())) {
    stampLine += part;
  }
  services.files.writeLine(replyFileNumber, console::leftPart(stampLine, stampLineLimit));
  services.files.closeAllFiles();
}

}  // namespace finisher
