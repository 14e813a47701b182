// pennet-spell's logic against an in-memory host whose checker is a stand-in: where the user's part
// ends, what the checker is shown, and what becomes of the reply on each of the checker's roads.
#include "speller/speller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "console/append_record.h"
#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "harness/temp_dir.h"
#include "tests/support/host_only.h"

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
// the case asks with the copy it was handed. The user's state folder lies in the test's folder.
class SpellerRun : public ::testing::Test {
 protected:
  SpellerRun() {
    dir.write("reply.txt", signedReply);
    platform.cwd = dir.path().string();
    platform.args = {"checker", "-c", replyPath()};
    platform.environment["PENNET_SIGNED_FROM"] = std::to_string(userWords.size());
    platform.environment["XDG_STATE_HOME"] = dir.file("state").string();
    platform.environment["LOCALAPPDATA"] = dir.file("state").string();
    platform.onChild = [this](const std::vector<std::string>&) {
      shown = testing_support::readFileBytes(copyPath());
      if (checker) checker(copyPath());
    };
  }

  int run() { return speller::run(platform, err); }
  std::string replyPath() const { return dir.file("reply.txt").string(); }
  std::string copyPath() const { return speller::copyNameFor(replyPath(), 1); }
  std::string reply() const { return dir.read("reply.txt"); }

  // Where the record of a write-back to the reply lies, as the host names it.
  std::string recordPath() {
    const console::host::OpenedFile opened = console::host::openHostFile(replyPath(), console::host::Access::reading, false);
    EXPECT_EQ(opened.error, 0);
    const auto place = console::recordPlaceOf(platform, opened.handle, console::writeBackRecord, {0, 0});
    (void)console::host::closeHostFile(opened.handle);
    return place ? place->path : std::string();
  }

  // What a write-back of `updated` over `original` left when it was cut short: its record, and the
  // reply holding `left`.
  void cutShort(const std::string& original, const std::string& updated, const std::string& left) {
    dir.write("reply.txt", left);
    const console::host::OpenedFile opened = console::host::openHostFile(replyPath(), console::host::Access::reading, false);
    console::host::FileIdentity identity;
    EXPECT_EQ(console::host::hostFileIdentity(opened.handle, identity), 0);
    (void)console::host::closeHostFile(opened.handle);
    const std::string path = replyPath();
    testing_support::writeFileBytes(
        recordPath(), console::encodeRecord(console::recordOf(identity, static_cast<std::int64_t>(original.size()), original,
                                                              console::appendedTextOf(0, updated), path)));
  }

  // The names in the test's folder and in the state folder, beside the reply's.
  std::vector<std::string> namesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!entry.is_directory() && entry.path() != dir.file("reply.txt")) names.push_back(entry.path().string());
    }
    return names;
  }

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
    EXPECT_EQ(namesLeft(), std::vector<std::string>{}) << "no copy, no record";
  }
}

// Without a state folder (no home) the corrections are written back without a record, as a
// signing is, and put back from memory on a failure; nothing is kept anywhere.
TEST_F(SpellerRun, WithoutAStateFolderTheCorrectionIsWrittenWithoutARecord) {
  platform.environment.erase("XDG_STATE_HOME");
  platform.environment.erase("LOCALAPPDATA");
  platform.environment.erase("HOME");
  checker = [](const std::string& copy) { testing_support::writeFileBytes(copy, "Hello Bob,\nsee you.\n"); };
  EXPECT_EQ(run(), 0) << err.str();
  EXPECT_EQ(reply(), "Hello Bob,\nsee you.\n" + tail);
  EXPECT_EQ(namesLeft(), std::vector<std::string>{});
  EXPECT_EQ(err.str(), "");
}

// A state folder that others may write to could steer the next run: nothing is checked.
TEST_F(SpellerRun, AStateFolderOthersMayWriteToIsRefusedBeforeTheCheck) {
  POSIX_HOST_ONLY();
  std::filesystem::create_directories(dir.file("state/pennet"));
  std::filesystem::permissions(dir.file("state/pennet"), std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_TRUE(platform.children.empty());
  EXPECT_EQ(reply(), signedReply);
  EXPECT_NE(err.str().find(replyPath() + ": Path/File access error: the state folder"), std::string::npos) << err.str();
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

// What someone put beside the reply under the name of the write-back's old saved copy steers
// nothing: the check runs, and the file stays as it was.
TEST_F(SpellerRun, AFilePlantedBesideTheReplySteersNothing) {
  dir.write("reply.txt.pennet-saved", "planted");
  checker = [](const std::string& copy) { testing_support::writeFileBytes(copy, "Hello\n"); };
  EXPECT_EQ(run(), 0) << err.str();
  EXPECT_EQ(reply(), "Hello\n" + tail);
  EXPECT_EQ(dir.read("reply.txt.pennet-saved"), "planted");
}

// A write-back cut short (a kill, a power cut) left its record: the next run puts the reply right
// from it and says so in one line. A reply as it was, or put back so, is checked as usual; one
// found checked whole is not checked again; one changed since, or cut inside a page (which a write
// cut short does not leave), is refused and the record kept.
TEST_F(SpellerRun, AWriteBackCutShortIsPutRightByTheNextRun) {
  // Three pages of the user's words, of which a write cut short leaves whole pages.
  std::string words = "Helo Bob,\n";
  while (words.size() < 2 * console::appendPieceSize + 100) words += "a line of the user's own words\n";
  const std::string original = words + tail, updated = "Hello" + original.substr(4);
  const auto page = static_cast<std::size_t>(console::appendPieceSize);
  platform.environment["PENNET_SIGNED_FROM"] = std::to_string(words.size());
  const std::string fixedAgain = "Hello Bob, once more\n";
  const struct {
    const char* name;
    std::string left;
    int exitCode;
    bool checkerRuns;
    std::string replyAfter;
    const char* said;
  } cases[] = {
      {"before its first byte", original, 0, true, fixedAgain + tail, "was cut short before it began"},
      {"after its first page", updated.substr(0, page) + original.substr(page), 0, true, fixedAgain + tail,
       "was cut short: the reply is as it was before it."},
      {"after all its pages but the last", updated.substr(0, 2 * page) + original.substr(2 * page), 0, true,
       fixedAgain + tail, "was cut short: the reply is as it was before it."},
      {"after its last byte", updated, 0, false, updated, "was cut short after its last byte: the reply holds"},
      {"inside a page", updated.substr(0, 100) + original.substr(100), speller::cannotCheck, false,
       updated.substr(0, 100) + original.substr(100), " was changed after a write-back of corrections"},
      {"and the reply changed since", updated + "P.S.\n", speller::cannotCheck, false, updated + "P.S.\n",
       " was changed after a write-back of corrections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.str("");
    platform.children.clear();
    cutShort(original, updated, c.left);
    checker = [&](const std::string& copy) { testing_support::writeFileBytes(copy, fixedAgain); };
    EXPECT_EQ(run(), c.exitCode) << err.str();
    EXPECT_EQ(platform.children.size(), c.checkerRuns ? 1u : 0u);
    EXPECT_TRUE(reply() == c.replyAfter) << "the reply after the run";
    const std::string said = err.str();
    EXPECT_NE(said.find(replyPath()), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(std::filesystem::exists(recordPath()), c.exitCode != 0);
    std::filesystem::remove(recordPath());
  }
}

// The line that refuses a reply changed since says where the reply as it was lies in the record:
// the bytes that follow its second line, as many as it names.
TEST_F(SpellerRun, ARefusalSaysWhereInTheRecordTheReplyAsItWasLies) {
  cutShort(signedReply, "Hi\n" + tail, "Hi\n" + tail + "P.S.\n");
  EXPECT_EQ(run(), speller::cannotCheck);
  const std::string record = testing_support::readFileBytes(recordPath());
  const std::size_t afterSecondLine = record.find('\n', record.find('\n') + 1) + 1;
  EXPECT_EQ(record.substr(afterSecondLine, signedReply.size()), signedReply);
  EXPECT_NE(err.str().find(recordPath() + " holds it as it was in the " + std::to_string(signedReply.size()) +
                           " bytes that follow its second line"),
            std::string::npos)
      << err.str();
}

// A file under the record's name that is no record at all is refused as a reply changed since: no
// byte of the reply is cut on the word of a file that cannot be read.
TEST_F(SpellerRun, AFileThatIsNoRecordIsRefusedAndKept) {
  testing_support::writeFileBytes(recordPath(), "not a record");
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_TRUE(platform.children.empty());
  EXPECT_EQ(reply(), signedReply);
  EXPECT_EQ(testing_support::readFileBytes(recordPath()), "not a record");
  EXPECT_NE(err.str().find(recordPath() + " is no record of a write-back"), std::string::npos) << err.str();
}

// A record that another run left while the checker ran (that run was cut short) is never
// overwritten: the corrections are left out.
TEST_F(SpellerRun, ARecordLeftWhileTheCheckerRanIsKept) {
  checker = [&](const std::string& copy) {
    testing_support::writeFileBytes(copy, "Hello\n");
    testing_support::writeFileBytes(recordPath(), "another run's record");
  };
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_EQ(reply(), signedReply);
  EXPECT_EQ(testing_support::readFileBytes(recordPath()), "another run's record");
  EXPECT_NE(err.str().find(recordPath() + " is left from another write-back"), std::string::npos) << err.str();
}

TEST_F(SpellerRun, AMissingReplyIsReportedAndNothingRuns) {
  std::filesystem::remove(dir.file("reply.txt"));
  EXPECT_EQ(run(), speller::cannotCheck);
  EXPECT_TRUE(platform.children.empty());
  EXPECT_NE(err.str().find(replyPath() + ": File not found"), std::string::npos) << err.str();
}

}  // namespace
