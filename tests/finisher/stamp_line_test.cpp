// The stamp line: its fields, the 12-hour time and the cut at 75 characters.
#include "tests/finisher/pennet_fixture.h"
#include "tests/support/host_only.h"

namespace pennet_testing {
namespace {

using console::Services;

// Midnight keeps hour 00 rather than becoming 12, and noon stays 12 with PM. From 13 on, twelve is
// taken off and the leading zero kept, so 13:00:00 reads 01:00 PM.
TEST(TwelveHourTime, ReadsTheHourByTheTwelveHourRule) {
  const struct {
    const char* timeOfDay;
    const char* withoutSeconds;
    const char* withSeconds;
  } cases[] = {
      {"00:07:10", "00:07 AM", "00:07:10 AM"}, {"09:41:00", "09:41 AM", "09:41:00 AM"},
      {"11:59:59", "11:59 AM", "11:59:59 AM"}, {"12:30:00", "12:30 PM", "12:30:00 PM"},
      {"13:00:00", "01:00 PM", "01:00:00 PM"}, {"23:59:59", "11:59 PM", "11:59:59 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finisher::twelveHourTime(c.timeOfDay, finisher::Seconds::leftOut), c.withoutSeconds) << c.timeOfDay;
    EXPECT_EQ(finisher::twelveHourTime(c.timeOfDay, finisher::Seconds::shown), c.withSeconds) << c.timeOfDay;
  }
}

class StampLine : public PennetRun {
 protected:
  // The stamp line written to a fresh reply with these configuration lines 2 to 4.
  std::string stampLine(const std::string& line2, const std::string& line3, const std::string& line4) {
    // The stage opens the reply for appending, so without this emptying the lines of earlier cases
    // would pile up in front of the new one.
    dir.write("reply.msg", "");
    finisher::Job job;
    job.configurationLines = {";", line2, line3, line4, ";"};
    runStage([&](Services& services) {
      job.reply.dosPath = services.system.currentDirectory() + "\\REPLY.MSG";
      // The reply must be open under this number before the stamp is written; writeStampLine
      // closes it itself, as the check below confirms.
      services.files.openForAppending(job.reply.dosPath, finisher::replyFileNumber);
      finisher::writeStampLine(services, job);
      EXPECT_FALSE(services.files.isOpen(finisher::replyFileNumber));
    });
    return reply();
  }
};

TEST_F(StampLine, JoinsTheTagAndTheFieldsThatAreOn) {
  POSIX_HOST_ONLY();
  const std::string tag = "*Pennet 2.0 * ";
  const std::string longText = "TEXT=" + std::string(70, 'x');
  const struct {
    const char* name;
    // A leading semicolon switches a field off. Otherwise the first five characters are dropped,
    // whatever they are, and the rest is its words: "xxxx;on; " leaves "on; " before the date.
    std::string line2, line3, line4, expected;
  } cases[] = {
      {"all off", ";", ";", ";", tag},
      {"all on", "DATE=Finished on ", "TIME= at ", "TEXT= - by Pennet", tag + "Finished on 12-22-2026 at 01:07 PM - by Pennet"},
      {"only the date", "DATE=", ";x", ";", tag + "12-22-2026"},
      {"only the time", ";", "TIME=", ";", tag + "01:07 PM"},
      {"a semicolon inside a line is text", "xxxx;on; ", ";", "TEXT=a;b", tag + "on; 12-22-2026a;b"},
      {"a blank before the semicolon is on", " ;   ", ";", " ;xx !", tag + "12-22-2026!"},
      {"five characters of text field", ";", ";", "TEXT=", tag},
      {"shorter lines in use have no words", "", "ab", "x", tag + "12-22-202601:07 PM"},
      {"cut at 75", ";", ";", longText, (tag + std::string(70, 'x')).substr(0, 75)},
      {"cut inside the date", "DATE=" + std::string(59, 'd'), "TIME=", ";", tag + std::string(59, 'd') + "12"},
  };
  for (const auto& c : cases) {
    // The line end comes after the cut and is not among the 75. The tag takes 14, so 59 d's leave
    // room for only the "12" of the date.
    EXPECT_EQ(stampLine(c.line2, c.line3, c.line4), c.expected + "\n") << c.name;
  }
}

TEST_F(StampLine, TellsTheTimeOfDayOfTheMomentItIsWritten) {
  POSIX_HOST_ONLY();
  const struct {
    // Seconds are dropped, not rounded: 23:59:59 stays 11:59 PM on the same day.
    console::LocalTime time;
    const char* expected;
  } cases[] = {
      {{2026, 1, 2, 0, 7, 10, 0}, "01-02-2026 00:07 AM"},
      {{2026, 7, 4, 12, 30, 0, 0}, "07-04-2026 12:30 PM"},
      {{2026, 7, 4, 13, 0, 0, 0}, "07-04-2026 01:00 PM"},
      {{2026, 12, 31, 23, 59, 59, 0}, "12-31-2026 11:59 PM"},
  };
  for (const auto& c : cases) {
    platform.time = c.time;
    // The sixth character of "TIME= " is the blank that parts the date from the time.
    EXPECT_EQ(stampLine("DATE=", "TIME= ", ";"), std::string("*Pennet 2.0 * ") + c.expected + "\n");
  }
}

}  // namespace
}  // namespace pennet_testing
