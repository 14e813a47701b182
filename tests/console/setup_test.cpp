// The set-up core that the companions share: where the user's PENNET directory is, the files they
// read whole, the examples copied without replacing a file, a reply signed before, the entries of
// a tagline file and a changed reply's time stamp.
#include "console/setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "tests/support/host_only.h"
#include "harness/temp_dir.h"

namespace console::setup {
namespace {

using testing_support::TempDir;

// The POSIX rule: PENNET_HOME, else ${XDG_CONFIG_HOME:-~/.config}/pennet, else an existing older
// ~/.pennet while the newer one is missing.
struct PlaceCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "~" stands for the home directory
  std::vector<std::string> directories;            // made under the home directory
  std::optional<std::string> place;                // under the home directory
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is reported
// by its name rather than as a dump of the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class PennetDirectoryPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PennetDirectoryPlace, FollowsTheEnvironmentThenTheHostsPlaces) {
  POSIX_HOST_ONLY();
  const PlaceCase& c = GetParam();
  TempDir home;
  const std::string root = home.path().string();
  for (const std::string& directory : c.directories) std::filesystem::create_directories(home.file(directory));
  MemoryPlatform platform;
  // The case with a relative PENNET_HOME depends on this: "work" must come out as root/mail/work.
  // The directory is set on the in-memory platform, so the test process itself stays where it is.
  platform.cwd = root + "/mail";
  // Just a leading "~" is replaced, so "~/mine" becomes root plus "/mine", while "work",
  // "relative" and the empty value pass through unchanged for the cases about relative and empty
  // settings.
  for (const auto& [name, value] : c.environment) platform.environment[name] = value.starts_with('~') ? root + value.substr(1) : value;
  const std::optional<std::string> expected = c.place ? std::optional(root + "/" + *c.place) : std::nullopt;
  EXPECT_EQ(pennetDirectoryPlace(platform), expected);
  // The two functions differ on a place that does not exist yet: the first still names it, the
  // second gives nothing. With PENNET_HOME at "~/mine" and only .config/pennet made, the second
  // must not fall back to the existing directory.
  const bool there = expected && std::filesystem::is_directory(*expected);
  EXPECT_EQ(pennetDirectory(platform), there ? expected : std::nullopt);
}

// The lambda at the end turns each case's name into part of the test's name, so names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Places, PennetDirectoryPlace,
    ::testing::Values(
        PlaceCase{"PennetHomeWinsWhetherThereOrNot", {{"PENNET_HOME", "~/mine"}, {"HOME", "~"}}, {".config/pennet"}, "mine"},
        PlaceCase{"RelativePennetHomeIsTakenFromTheWorkingDirectory", {{"PENNET_HOME", "work"}}, {"mail/work"}, "mail/work"},
        PlaceCase{"EmptyPennetHomeCountsAsUnset", {{"PENNET_HOME", ""}, {"HOME", "~"}}, {}, ".config/pennet"},
        PlaceCase{"ConfigDirectoryOfAFreshHome", {{"HOME", "~"}}, {}, ".config/pennet"},
        PlaceCase{"XdgConfigHome", {{"HOME", "~"}, {"XDG_CONFIG_HOME", "~/xdg"}}, {"xdg/pennet"}, "xdg/pennet"},
        PlaceCase{"RelativeXdgConfigHomeCountsAsUnset", {{"HOME", "~"}, {"XDG_CONFIG_HOME", "xdg"}}, {}, ".config/pennet"},
        PlaceCase{"OlderDotPennetWhileTheNewerIsMissing", {{"HOME", "~"}}, {".pennet"}, ".pennet"},
        PlaceCase{"NewerWinsOverTheOlder", {{"HOME", "~"}}, {".pennet", ".config/pennet"}, ".config/pennet"},
        PlaceCase{"NoHomeNamesNoPlace", {{"HOME", "relative"}}, {}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadFileBytes, ReadsOnlyARegularFileWithinTheLimit) {
  TempDir dir;
  dir.write("small", "twelve bytes");
  std::filesystem::create_directory(dir.file("folder"));
  // The text is exactly 12 bytes long, so this checks that the limit is inclusive; the next read,
  // with 11, is one byte short.
  const FileBytes small = readFileBytes(dir.file("small").string(), 12);
  EXPECT_EQ(small.bytes, "twelve bytes");
  EXPECT_EQ(small.error, 0);
  const FileBytes large = readFileBytes(dir.file("small").string(), 11);
  EXPECT_TRUE(large.tooLarge);
  EXPECT_EQ(large.bytes, "");
  // The full size is still reported although no bytes are handed over.
  EXPECT_EQ(large.size, 12);
  EXPECT_EQ(readFileBytes(dir.file("missing").string(), 100).error, 53);
  EXPECT_EQ(readFileBytes(dir.file("folder").string(), 100).error, 75);
}

TEST(CopyExamples, CopiesEachFileOnceAndKeepsWhatIsThereInAnyCase) {
  TempDir examples, home;
  examples.write("PENNET.CFG", "cfg\n");
  examples.write("pennet.lst", "list\n");
  examples.write("reply.txt", "example reply\n");
  std::filesystem::create_directory(examples.file("folder"));
  // This differs from the example PENNET.CFG in case alone. On a case-sensitive disk, a check for
  // the exact name would miss it and put a second file beside it.
  home.write("Pennet.Cfg", "mine\n");
  std::vector<std::pair<std::string, bool>> steps;
  // The list names examples to leave out: reply.txt is there to be copied, yet must be neither
  // reported nor created.
  const int failure = copyExamples(examples.path().string(), home.path().string(), {"reply.txt"},
                                   [&](const CopyStep& step) { steps.emplace_back(step.name, step.created); });
  EXPECT_EQ(failure, 0);
  // A file that is kept is still reported, with false. Comparing whole vectors also fixes the
  // order and shows that the folder and the left-out file give no step.
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, bool>>{{"PENNET.CFG", false}, {"pennet.lst", true}}));
  EXPECT_EQ(home.read("Pennet.Cfg"), "mine\n");
  EXPECT_EQ(home.read("pennet.lst"), "list\n");
  EXPECT_FALSE(home.exists("reply.txt"));
  EXPECT_FALSE(home.exists("folder"));
}

TEST(EndsWithStampLine, TheLastLineThatIsNeitherBlankNorATearLine) {
  // The third case steps back over a tear line and blank lines to reach the stamp; the fifth has a
  // stamp, but later words make it no longer the last line. Nothing need follow "*Pennet 2.0 * ",
  // but without the second asterisk the line does not count.
  const struct {
    const char* reply;
    bool signedBefore;
  } cases[] = {
      {"Hi\r\n*Pennet 2.0 * 12-24-2026 * 10:00:00 * tag\r\n", true},
      {"Hi\n*Pennet 2.0 * ", true},
      {"Hi\n*Pennet 2.0 * \n\n \t\n--- MultiMail/Linux v0.52\n", true},
      {"Hi\r\n*Pennet 2.0 * \r\n\r\n", true},
      {"*Pennet 2.0 * \r\nmore words\r\n", false},
      {"Hi\n*Pennet 2.0 * \n-- \nBob\n", false},
      {"Hi\r\n*Pennet Version 2\r\n", false},
      {"Hi\r\n*Pennet 2.0\r\n", false},
      {"--- tear line only\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(endsWithStampLine(c.reply), c.signedBefore) << c.reply;
}

TEST(TaglineEntries, LinesOrTheTextsBetweenPercentLines) {
  using Entries = std::vector<std::string>;
  // One line holding only "%" switches the whole file from an entry per line to an entry per
  // block. Blank lines then stay inside a block, as in "A\n\nB\n", while empty blocks are dropped.
  // "50% off" does not switch it.
  const struct {
    const char* file;
    Entries entries;
  } cases[] = {
      {"one\r\n\r\ntwo", {"one\n", "two\n"}},
      {"50% off\n", {"50% off\n"}},
      {"%\nA\n\nB\n%\r\nC\r\n%\n", {"A\n\nB\n", "C\n"}},
      {"A\n%\n%\nB\n", {"A\n", "B\n"}},
      {"", {}},
      {"\r\n\r\n", {}},
      {"%\n%\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(taglineEntries(c.file, "\n"), c.entries) << c.file;
  // The second argument ends every line of an entry, whatever the file used, and even the
  // unfinished last line "C" gets it.
  EXPECT_EQ(taglineEntries("A\nB\n%\nC", "\r\n"), (Entries{"A\r\nB\r\n", "C\r\n"}));
}

TEST(SettleTimeStamp, AReplyChangedInTheStartingSecondGetsTheNextOne) {
  TempDir dir;
  dir.write("reply.txt", "Hi\n");
  const std::string reply = dir.file("reply.txt").string();
  // Taking the file's own time as the start makes the reply look changed in the very second the
  // program began.
  const std::int64_t started = host::modifiedSecond(reply).value();
  // Success must come only once the clock has reached the new stamp, so this call can take up to
  // about a second.
  EXPECT_EQ(settleTimeStamp(reply, started), 0);
  EXPECT_EQ(host::modifiedSecond(reply), started + 1);
  // The stamp never lies ahead of the clock.
  EXPECT_GE(std::chrono::system_clock::now(), std::chrono::system_clock::time_point(std::chrono::seconds(started + 1)));
  EXPECT_EQ(dir.read("reply.txt"), "Hi\n");

  // A reply whose time is past the start already keeps it.
  EXPECT_EQ(settleTimeStamp(reply, started - 10), 0);
  // The stamp is now 11 seconds past the given start, so it must stay put and not be set to one
  // second after that start.
  EXPECT_EQ(host::modifiedSecond(reply), started + 1);
}

}  // namespace
}  // namespace console::setup
