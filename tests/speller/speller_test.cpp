// pennet-spell's logic against an in-memory host whose checker is a stand-in: where the user's part
// ends, what the checker is shown, and what becomes of the reply on each of the checker's roads.
#include "speller/speller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "console/testing/memory_platform.h"
#include "harness/temp_dir.h"

namespace {

TEST(UserPart, EndsWhereTheAppendedPartStarts) {
  const std::string signedReply = "Hi\n-- \nBob\n-- \nAlice\n*Pennet 2.0 * \n";
  const struct {
    const char* name;
    std::string reply;
    std::optional<std::string> signedFrom;
    std::size_t length;
  } cases[] = {
      {"offset given", signedReply, "15", 15},
      {"offset at the start", signedReply, "0", 0},
      {"offset at the end", signedReply, std::to_string(signedReply.size()), signedReply.size()},
      // An offset that is no decimal number within the reply is not PENNET's: the last sig-dash.
      {"offset beyond the end", signedReply, std::to_string(signedReply.size() + 1), 11},
      {"offset with a sign", signedReply, "+3", 11},
      {"offset with a blank", signedReply, "3 ", 11},
      {"offset empty", signedReply, "", 11},
      {"offset too large to hold", signedReply, "99999999999999999999999", 11},
      {"last sig-dash, LF", signedReply, std::nullopt, 11},
      {"last sig-dash, CR LF", "Hi\r\n-- \r\nAlice\r\n", std::nullopt, 4},
      {"last sig-dash, lone CR", "Hi\r-- \rAlice\r", std::nullopt, 3},
      {"sig-dash as the last line, unended", "Hi\n-- ", std::nullopt, 3},
      {"sig-dash as the first line", "-- \nAlice\n", std::nullopt, 0},
      {"no sig-dash: quoted, without its blank, with more", "> -- \n--\n-- x\n --\n", std::nullopt, 18},
      {"empty reply", "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speller::userPartLength(c.reply, c.signedFrom), c.length) << c.name;
  }
}

TEST(CopyName, KeepsTheRepliesExtensionLast) {
  const struct {
    std::string reply;
    int attempt;
    std::string copy;
  } cases[] = {
      {"/home/alice/mail/reply.txt", 1, "/home/alice/mail/reply.pennet-spell.txt"},
      {"/home/alice/mail/reply.txt", 2, "/home/alice/mail/reply.pennet-spell-2.txt"},
      {"/tmp/mutt-host-1000-1-23", 1, "/tmp/mutt-host-1000-1-23.pennet-spell"},
      {"/home/alice/.mm/1.msg.txt", 1, "/home/alice/.mm/1.msg.pennet-spell.txt"},
      {"/home/a.b/reply", 1, "/home/a.b/reply.pennet-spell"},
      {"/home/alice/.reply", 1, "/home/alice/.reply.pennet-spell"},
      {"C:\\Users\\a.b\\REPLY.MSG", 1, "C:\\Users\\a.b\\REPLY.pennet-spell.MSG"},
      {"reply", 1, "reply.pennet-spell"},
  };
  for (const auto& c : cases) EXPECT_EQ(speller::copyNameFor(c.reply, c.attempt), c.copy) << c.reply;
}

// A reply signed by PENNET, and a checker stand-in that records what it was shown and does what
// the case asks with the copy it was handed.
class SpellerRun : public ::testing::Test {
 protected:
  SpellerRun() {
    dir.write("reply.txt", signedReply);
    platform.cwd = dir.path().string();
    platform.args = {"checker", "-c", replyPath()};
    platform.environment["PENNET_SIGNED_FROM"] = std::to_string(userWords.size());
    platform.onChild = [this](const std::vector<std::string>&) {
      shown = testing_support::readFileBytes(copyPath());
      if (checker) checker(copyPath());
    };
  }

  int run() { return speller::run(platform, err); }
  std::string replyPath() const { return dir.file("reply.txt").string(); }
  std::string copyPath() const { return speller::copyNameFor(replyPath(), 1); }
  std::string reply() const { return dir.read("reply.txt"); }

  const std::string userWords = "Helo Bob,\nsee you.\n";
  const std::string tail = "-- \nAlice\n*Pennet 2.0 * \n";
  const std::string signedReply = userWords + tail;
  testing_support::TempDir dir;
  console::MemoryPlatform platform;
  std::function<void(const std::string& copy)> checker;
  std::string shown;
  std::ostringstream err;
};

TEST_F(SpellerRun, TheCheckerSeesTheUsersWordsAndItsCorrectionGoesInFrontOfTheTail) {
  const struct {
    const char* name;
    std::string checked;
  } cases[] = {
      {"one word", "Hello Bob,\nsee you.\n"},
      {"shorter", "Hi\n"},
      {"longer", "Hello Bob,\nsee you soon, and thanks for all the fish.\n"},
      {"all removed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("reply.txt", signedReply);
    checker = [&](const std::string& copy) { testing_support::writeFileBytes(copy, c.checked); };
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_EQ(shown, userWords);
    EXPECT_EQ(reply(), c.checked + tail);
    EXPECT_FALSE(std::filesystem::exists(copyPath()));
    EXPECT_FALSE(dir.exists("reply.txt.pennet-saved"));
  }
}

// Whatever the checker does short of ending well with a change, the reply keeps every byte.
TEST_F(SpellerRun, EveryOtherRoadLeavesTheReplyAsItWas) {
  const struct {
    const char* name;
    console::ChildOutcome start;
    std::function<void(const std::string&)> checker;
    int exitCode;
  } cases[] = {
      {"unchanged", console::ChildOutcome::succeeded, nullptr, 0},
      {"failed after a change", console::ChildOutcome::failed,
       [](const std::string& copy) { testing_support::writeFileBytes(copy, "Hello\n"); }, speller::checkerFailed},
      {"cannot start", console::ChildOutcome::cannotStart, nullptr, speller::cannotStartChecker},
      {"removed the copy", console::ChildOutcome::succeeded, [](const std::string& copy) { std::filesystem::remove(copy); },
       speller::cannotCheck},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.childOutcome = c.start;
    checker = c.checker;
    EXPECT_EQ(run(), c.exitCode) << err.str();
    EXPECT_EQ(reply(), signedReply);
    EXPECT_FALSE(std::filesystem::exists(copyPath()));
  }
}

// A reply that changed while the checker ran (edited elsewhere, signed again) keeps that change:
// the corrections are left out, and the user is told.
TEST_F(SpellerRun, AReplyChangedMeanwhileKeepsTheChange) {
  const std::string edited = signedReply + "P.S. more\n";
  checker = [&](const std::string& copy) {
    testing_support::writeFileBytes(copy, "Hello\n");
    dir.write("reply.txt", edited);
  };
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_EQ(reply(), edited);
  EXPECT_NE(err.str().find("changed while it was checked"), std::string::npos) << err.str();
}

// The copy's first name may be taken (another check, a file of the user's): the next one is used,
// and the file of that name stays as it was; a backup the checker made of the copy goes with it.
TEST_F(SpellerRun, TheCopyTakesAFreeNameAndLeavesNothingBehind) {
  const std::string taken = copyPath();
  testing_support::writeFileBytes(taken, "the user's own file");
  std::string usedCopy;
  platform.onChild = [&](const std::vector<std::string>&) {
    usedCopy = speller::copyNameFor(replyPath(), 2);
    shown = testing_support::readFileBytes(usedCopy);
    testing_support::writeFileBytes(usedCopy + ".bak", shown);
  };
  EXPECT_EQ(run(), 0) << err.str();
  EXPECT_EQ(shown, userWords);
  EXPECT_EQ(testing_support::readFileBytes(taken), "the user's own file");
  EXPECT_FALSE(std::filesystem::exists(usedCopy));
  EXPECT_FALSE(std::filesystem::exists(usedCopy + ".bak"));
}

// Bytes kept beside the reply by a write that did not finish are never overwritten: nothing runs
// until the user has mended the reply with them.
TEST_F(SpellerRun, BytesLeftFromAnUnfinishedWriteStopTheCheck) {
  dir.write("reply.txt.pennet-saved", "kept");
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_TRUE(platform.children.empty());
  EXPECT_EQ(reply(), signedReply);
  EXPECT_EQ(dir.read("reply.txt.pennet-saved"), "kept");
  EXPECT_NE(err.str().find(dir.file("reply.txt.pennet-saved").string() + " is left from"), std::string::npos) << err.str();
}

TEST_F(SpellerRun, AMissingReplyIsReportedAndNothingRuns) {
  std::filesystem::remove(dir.file("reply.txt"));
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_TRUE(platform.children.empty());
  EXPECT_NE(err.str().find(replyPath() + ": File not found"), std::string::npos) << err.str();
}

}  // namespace
