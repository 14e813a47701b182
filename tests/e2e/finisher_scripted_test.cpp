// Whole roads of the real pennet in scripted mode: keys from a pipe, the final screen as text.
#include <gtest/gtest.h>

#include <climits>

#include "tests/e2e/finisher_e2e_support.h"

namespace pennet_e2e {
namespace {

class ScriptedPennet : public ::testing::Test {
 protected:
  ScriptedPennet() {
    dir.write("reply.msg", original);
    dir.write("PENNET.003", "-- \nAlice\n");
    dir.write("PENNET.001", "fallback\n");
  }
  // The real pennet on reply.msg, its clock frozen.
  ScriptedRun pennet(const std::string& keys) {
    // The clock prefix has to come first: env sets its variables and then starts whatever follows
    // them. The clock runs on from 13:07:00, so an expected "01:07 PM" holds only if the stamp is
    // made within the first minute.
    std::vector<std::string> argv = frozenClock();
    argv.push_back(PENNET_BINARY);
    argv.push_back("reply.msg");
    return runScripted(dir.path(), argv, keys, fakeTimeEnvironment());
  }

  testing_support::TempDir dir;
  const std::string original = "Hello Bob,\n\nsee you Thursday.\n";
};

TEST_F(ScriptedPennet, SignatureStampAndNoSpellCheck) {
  // The stamp fields are joined exactly as configured, spaces included: "on " + "12-22-2026" + "
  // at " + "01:07 PM" + " (signed)". The first line names a checker, so the run asks about it and
  // needs the "n" after the "3"; tests with ";" there send no such key.
  dir.write("PENNET.CFG", "checker\nDATE=on \nTIME= at \nTEXT= (signed)\n;\n");
  const ScriptedRun run = pennet("3n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.msg"), original + "-- \nAlice\n" + bareStamp + "on 12-22-2026 at 01:07 PM (signed)\n");
  EXPECT_EQ(run.out, "");  // the exit sequence leaves a black, empty screen
  EXPECT_EQ(run.err, "");
}

TEST_F(ScriptedPennet, NoSignatureThenTheCheckerGetsTheReplyPath) {
  // The script records its argument count and then each argument on a line of its own, in a file
  // beside itself. That shows the configured "--check" and the reply's path arriving as two
  // separate arguments, the path made absolute although the run was given only "reply.msg".
  writeScript(dir, "checker.sh", "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/checked\"\n");
  dir.write("PENNET.CFG", dir.file("checker.sh").string() + " --check\n;\n;\n;\n;\n");
  const ScriptedRun run = pennet("0y");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.msg"), original);
  EXPECT_EQ(dir.read("checked"), "2\n--check\n" + dir.file("reply.msg").string() + "\n");
}

TEST_F(ScriptedPennet, EscapeLeavesTheViewerBeforeTheNextKey) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  dir.write("pennet.lst", "a list\n");
  // The literal is split because a hex escape takes in every hex digit after it, so "\x1b0" would
  // be read as one number. If Esc and 0 were decoded as a single key, the menu would never get its
  // 0 and the input would run out.
  const ScriptedRun run = pennet("\x1bOP\x1b" "0");  // F1, Esc, then 0 in the menu
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.msg"), original);
}

TEST_F(ScriptedPennet, MissingConfigurationLeavesTheNoticeAsTheFinalScreen) {
  const ScriptedRun run = pennet("");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string(13, '\n') +
                         "            N O   C O N F I G U R A T I O N   F I L E    F O U N D\n"
                         "       Check your EDITOR.BAT and make sure you change to the Directory\n"
                         "         where PENNET.EXE is located prior to calling PENNET.EXE\n");
  EXPECT_EQ(dir.read("reply.msg"), original);
}

TEST_F(ScriptedPennet, MissingSignatureFilesEndAfterTheBoxWithTheReplyUntouched) {
  dir.write("PENNET.CFG", "checker\n;\n;\n;\n;\n");
  // There is no PENNET.007, and without PENNET.001 nothing is left to fall back on. The run ends
  // before the spell check question: "7" is the only key, and running out of input would give 255.
  std::filesystem::remove(dir.file("PENNET.001"));
  const ScriptedRun run = pennet("7");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.read("reply.msg"), original);
}

TEST_F(ScriptedPennet, InputThatRunsOutEndsWithTheReportAndTheReplyUntouched) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  for (const char* keys : {"", "\x1b[15~"}) {  // nothing at all; a key that means nothing
    const ScriptedRun run = pennet(keys);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.err.find("Input past end of file in module PENNET   at address "), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Select Signature to use 1-9, A-Z [ENTER = 1]"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("reply.msg"), original);
  }
}

TEST_F(ScriptedPennet, ReplyThatCannotTakeTheSignatureEndsWithTheReport) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "Path/File access error"},  // no path: the current directory itself
      {{"/dev/full"}, "Disk full"},
  };
  for (const auto& c : cases) {
    // Neither case names reply.msg, so it must come through both runs unchanged. Signature 3
    // exists, which leaves the target of the append as the only cause of failure.
    std::vector<std::string> argv = {PENNET_BINARY};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ScriptedRun run = runScripted(dir.path(), argv, "3");
    EXPECT_EQ(run.exitCode, 255) << c.message;
    EXPECT_NE(run.err.find(std::string(c.message) + " in module PENNET"), std::string::npos) << run.err;
  }
  EXPECT_EQ(dir.read("reply.msg"), original);
}

// Folders of 100-character names under the directory, until the path has at least `length`
// characters.
std::filesystem::path deepFolder(const std::filesystem::path& directory, std::size_t length) {
  // The length is tested before each name is added, so the result may overshoot: from 20
  // characters with a goal of 300 it grows to 121, 222 and 323. Each name stays short enough for a
  // file system; only the whole path is long.
  std::filesystem::path folder = directory;
  while (folder.string().size() < length) folder /= std::string(100, 'f');
  std::filesystem::create_directories(folder);
  return folder;
}

// DOS's 128 characters bind no more: a reply deep in a mail reader's folders is signed, and so
// is a reply of a PENNET whose own directory lies deep.
TEST_F(ScriptedPennet, LongPathsWork) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  const std::filesystem::path replyFolder = deepFolder(dir.path() / "mail", 600);
  const std::string deepReply = (replyFolder / "reply.msg").string();
  testing_support::writeFileBytes(deepReply, original);
  const ScriptedRun farReply = runScripted(dir.path(), {PENNET_BINARY, deepReply}, "3");
  EXPECT_EQ(farReply.exitCode, 0) << farReply.err;
  EXPECT_EQ(testing_support::readFileBytes(deepReply), original + "-- \nAlice\n" + bareStamp + "\n");

  const std::filesystem::path home = deepFolder(dir.path() / "home", 300);
  // The program looks for its files in its working directory, so the deep home needs copies. The
  // reply.msg copied here is still the original, since the first run signed only the one under
  // "mail".
  for (const char* name : {"PENNET.CFG", "PENNET.003", "reply.msg"}) std::filesystem::copy_file(dir.file(name), home / name);
  const ScriptedRun deepHome = runScripted(home, {PENNET_BINARY, "reply.msg"}, "3");
  EXPECT_EQ(deepHome.exitCode, 0) << deepHome.err;
  EXPECT_EQ(testing_support::readFileBytes(home / "reply.msg"), original + "-- \nAlice\n" + bareStamp + "\n");
}

TEST_F(ScriptedPennet, ReplyPathPastTheHostsLimitIsRefusedNotCutToAnotherFile) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  std::string tooLong = dir.path().string();
  while (tooLong.size() <= PATH_MAX) tooLong += "/" + std::string(100, 'r');
  const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, tooLong}, "3");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.err.find("Bad file name in module PENNET   at address 0002:0002\r\n"
                         "Path longer than the system takes: " + std::to_string(tooLong.size() + 2) + " characters."),
            std::string::npos)
      << run.err;
  std::size_t entries = 0;
  // Only the top level is counted, which is enough: anything created along a shortened path would
  // have to start there. A file added to the fixture's constructor changes this count.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 4u) << "nothing but PENNET.CFG, the two signatures and the reply";
}

TEST_F(ScriptedPennet, ExampleSetUpFinishesTheSampleReply) {
  // Overwriting is needed because the fixture has already written files that the examples may also
  // contain, and copy_file fails on an existing target by default.
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Read before the run, which signs the file in place.
  const std::string sample = dir.read("reply.txt");
  std::vector<std::string> argv = frozenClock();
  argv.insert(argv.end(), {PENNET_BINARY, "reply.txt"});
  // Enter takes the menu's default, signature 1, and "n" declines the spell check.
  const ScriptedRun run = runScripted(dir.path(), argv, "\rn", fakeTimeEnvironment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.txt"), sample + dir.read("PENNET.001") +
                                       "*Pennet 2.0 * Finished on 12-22-2026 at 01:07 PM - signed by Pennet\n");
}

}  // namespace
}  // namespace pennet_e2e

namespace pennet_e2e {
namespace {

// With keys from a pipe, pennet reads no byte beyond the key it is deciding: what follows is read
// by the child it starts, F10's shell or the spell checker.
TEST(ScriptedChildren, ReadTheKeysThatFollowTheirOwnKey) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // In the first case the shell's read stops at the line feed and leaves "0n" in the pipe for
  // pennet, which then signs nothing and skips the checker. In the second, "0y" starts the checker
  // and the rest is for it.
  const Case cases[] = {
      {"F10's shell", "\x1b[21~typed for the child\n0n"},
      {"the spell checker", "0ytyped for the child\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    writeScript(dir, "child.sh", "read line; printf '%s\\n' \"$line\" > \"$(dirname \"$0\")/got\"\n");
    // One script serves as both checker and SHELL, so the same check fits both cases; a new
    // directory for each case keeps an earlier "got" from passing for a later one.
    dir.write("PENNET.CFG", dir.file("child.sh").string() + "\n;\n;\n;\n;\n");
    dir.write("reply.txt", "Hi\n");
    const ScriptedRun run =
        runScripted(dir.path(), {PENNET_BINARY, "reply.txt"}, c.keys, {{"SHELL", dir.file("child.sh").string()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Had pennet read ahead, the start of this line would be missing.
    EXPECT_EQ(dir.read("got"), "typed for the child\n");
    EXPECT_EQ(dir.read("reply.txt"), "Hi\n");
  }
}

}  // namespace
}  // namespace pennet_e2e
