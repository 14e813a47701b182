// The real pennet-spell, through PENNET and on its own, with a checker stand-in (a script that
// records what it was shown and corrects a word): the checker sees the user's words alone, and
// the reply ends up with the correction in front of the signature and stamp line byte for byte,
// or as it was, whatever fails or stops on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "tests/e2e/finisher_e2e_support.h"
#include "harness/child_process.h"
#include "harness/pty_session.h"

namespace pennet_e2e {
namespace {

using testing_support::PtySession;

// The stand-in checker: keeps what it was shown in "shown", turns "Helo" into "Hello" and
// "Thankss" into "Thanks".
void writeCorrectingChecker(const testing_support::TempDir& dir, const std::string& more = "") {
  writeScript(dir, "checker",
              "eval \"copy=\\${$#}\"\ncp \"$copy\" \"" + dir.file("shown").string() +
                  "\"\nsed -i 's/Helo/Hello/; s/Thankss/Thanks/' \"$copy\"\n" + more);
}

// Configuration line 1 is a shell command line: the companion's path is quoted, so that a
// checkout path with blanks in it stays one word.
std::string spellerCommand() { return "'" + std::string(PENNET_SPELL_BINARY) + "'"; }

struct Inode {
  ino_t number;
  mode_t mode;
  friend bool operator==(const Inode&, const Inode&) = default;
};

Inode inodeOf(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0);
  return {status.st_ino, status.st_mode};
}

// PENNET signs, then runs its checker line through pennet-spell: the checker is shown the user's
// words as they stand in the reply (with the line end PENNET added), and the reply keeps its file.
TEST(SpellerThroughPennet, TheCheckerSeesTheUsersWordsAndTheCorrectionIsSigned) {
  const struct {
    const char* name;
    std::string original;
    std::string shown;
    std::string lineEnd;
  } cases[] = {
      {"line feeds", "Helo Bob,\n-- \nquoted sig\n", "Helo Bob,\n-- \nquoted sig\n", "\n"},
      {"carriage returns", "Helo Bob,\r\n", "Helo Bob,\r\n", "\r\n"},
      {"no last line end", "Helo Bob,", "Helo Bob,\n", "\n"},
      {"end-of-file mark", std::string("Helo Bob,\r\n\x1a\0", 13), "Helo Bob,\r\n", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    writeCorrectingChecker(dir);
    dir.write("PENNET.CFG", spellerCommand() + " ./checker -c\n;\n;\n;\n;\n");
    dir.write("PENNET.001", "-- \nAlice\n");
    dir.write("reply.msg", c.original);
    chmod(dir.file("reply.msg").c_str(), 0640);
    const Inode before = inodeOf(dir.file("reply.msg"));
    const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, "reply.msg"}, "1y");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(dir.read("shown"), c.shown);
    std::string corrected = c.shown;
    corrected.replace(0, 4, "Hello");
    EXPECT_EQ(dir.read("reply.msg"), corrected + "-- " + c.lineEnd + "Alice" + c.lineEnd + bareStamp + c.lineEnd);
    EXPECT_EQ(inodeOf(dir.file("reply.msg")), before) << "the same file, in the same mode";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5) << "nothing left beside it";
  }
}

// The real checkers behind pennet-spell in a terminal: each stops at the user's one misspelt word,
// takes the replacement and ends without ever stopping at the signature's name or the stamp
// line's "Pennet"; the reply is the corrected words and the old tail byte for byte.
TEST(SpellerWithRealCheckers, EachChecksOnlyTheUsersWords) {
  const struct {
    const char* program;
    std::vector<std::string> words;
    const char* replacePrompt;
  } checkers[] = {
      {"aspell", {"aspell", "--dont-backup", "--mode=email", "-c"}, "With:"},
      {"hunspell", {"hunspell", "-d", "en_US"}, "Replace with:"},
      {"ispell", {"ispell", "-x"}, "Replace with:"},
  };
  for (const auto& checker : checkers) {
    SCOPED_TRACE(checker.program);
    if (testing_support::runProgram({.argv = {"sh", "-c", std::string("command -v ") + checker.program}}).status != 0) {
      std::cout << checker.program << " is not installed: skipped\n";
      continue;
    }
    testing_support::TempDir dir;
    const std::string userWords = "See you at the meeeting.\n";
    const std::string tail = "-- \nAlice Pennetsonn\n*Pennet 2.0 * Finished by Pennet\n";
    dir.write("reply.txt", userWords + tail);
    std::vector<std::string> argv = {PENNET_SPELL_BINARY};
    argv.insert(argv.end(), checker.words.begin(), checker.words.end());
    argv.push_back("reply.txt");
    PtySession session({.argv = argv,
                        .workingDirectory = dir.path().string(),
                        .environment = {{"PENNET_SIGNED_FROM", std::to_string(userWords.size())}}});
    ASSERT_TRUE(session.waitForScreenText("meeeting")) << session.screenText();
    session.send("r");
    ASSERT_TRUE(session.waitForScreenText(checker.replacePrompt)) << session.screenText();
    session.send("meeting\r");
    EXPECT_EQ(session.waitForExit(std::chrono::seconds(10)), 0) << session.screenText();
    EXPECT_EQ(dir.read("reply.txt"), "See you at the meeting.\n" + tail);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";
  }
}

// A checker that fails after changing its copy: the reply stays as signed, and PENNET still says
// that the check did not run to the end.
TEST(SpellerThroughPennet, AFailingCheckerLeavesTheReplySignedAndIsSeen) {
  testing_support::TempDir dir;
  writeCorrectingChecker(dir, "exit 3\n");
  dir.write("PENNET.CFG", spellerCommand() + " ./checker\n;\n;\n;\n;\n");
  dir.write("PENNET.001", "-- \nAlice\n");
  dir.write("reply.msg", "Helo\n");
  PtySession session({.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.path().string()});
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("1");
  ASSERT_TRUE(session.waitForText(6, "Run Spell Checker ?")) << session.screenText();
  session.send("y");
  ASSERT_TRUE(session.waitForScreenText("The spell check did not run to the end. Press any key.")) << session.screenText();
  session.send(" ");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.msg"), "Helo\n-- \nAlice\n" + bareStamp + "\n");
}

// pennet-spell on its own: the reply, the offset PENNET would give, the checker stand-in, and the
// user's state folder in the test's folder.
class SpellerRun : public ::testing::Test {
 protected:
  SpellerRun() {
    writeCorrectingChecker(dir);
    dir.write("reply.txt", original);
  }
  std::vector<std::string> argv() const { return {PENNET_SPELL_BINARY, "./checker", "-c", "reply.txt"}; }
  testing_support::Environment environment() const {
    return {{"PENNET_SIGNED_FROM", std::to_string(userWords.size())}, {"XDG_STATE_HOME", dir.file("state").string()}};
  }
  // Nothing is left of the run in the reply's folder or in the state folder.
  bool onlyTheReplyIsLeft() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string name = entry.path().lexically_relative(dir.path()).string();
      if (name != "reply.txt" && name != "checker" && name != "shown" && name != "started" && name != "stopped" &&
          name != "state" && name != "state/pennet") {
        return false;
      }
    }
    return true;
  }
  // Where the record of a write-back to reply.txt lies: named after the reply's device and inode.
  std::filesystem::path recordOfReply() const {
    struct stat status {};
    EXPECT_EQ(stat(dir.file("reply.txt").c_str(), &status), 0);
    return dir.file("state/pennet/spell-" + std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino));
  }
  void startOver() {
    dir.write("reply.txt", original);
    std::filesystem::remove_all(dir.file("state"));
    std::filesystem::remove(dir.file("reply.pennet-spell.txt"));
  }

  testing_support::TempDir dir;
  std::string userWords = "Helo Bob,\n";
  std::string tail = "-- \nAlice\n" + bareStamp + "\n";
  std::string original = userWords + tail;
  std::string checked = "Hello Bob,\n" + tail;
};

const char* const strace = "/usr/bin/strace";

class SpellerFaults : public SpellerRun {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
  }
  // pennet-spell under strace, its calls on the reply, the checker's copy, the record and its
  // folders watched; `inject` is an -e inject=... rule or empty.
  ScriptedRun checkUnderStrace(const std::string& inject, const std::string& log = "/dev/null") {
    std::vector<std::string> command = {strace, "-f", "-qq", "-o", log};
    const std::string record = recordOfReply().string();
    for (const std::string& path : {dir.file("reply.txt").string(), dir.file("reply.pennet-spell.txt").string(), record,
                                    record + ".new", dir.file("state").string(), dir.file("state/pennet").string()}) {
      command.insert(command.end(), {"-P", path});
    }
    if (!inject.empty()) command.insert(command.end(), {"-e", "inject=" + inject});
    for (const std::string& word : argv()) command.push_back(word);
    return runScripted(dir.path(), command, "", environment());
  }
  std::map<std::string, int> callsOfACleanRun() {
    const std::string log = dir.file("calls.log").string();
    EXPECT_EQ(checkUnderStrace("", log).exitCode, 0);
    const std::map<std::string, int> calls = callsInStraceLog(dir.read("calls.log"));
    std::filesystem::remove(dir.file("calls.log"));
    return calls;
  }
};

// Whatever call on those files fails, once or from then on, the reply is afterwards exactly as it
// was or exactly the corrected words in front of the old tail, a failure is never reported over a
// changed reply, and the next run ends with the corrections and nothing left behind. The corrected
// words grow by a byte, or shrink by one; each failure is a case of its own, so that the cases run
// side by side. An interrupted call that stays interrupted is given up on like any other failure.
struct SpellerFault {
  std::string change;  // "grows" or "shrinks"
  std::string errorName;
};

class SpellerFaultsByChange : public SpellerFaults, public ::testing::WithParamInterface<SpellerFault> {};

TEST_P(SpellerFaultsByChange, EveryFailingCallLeavesTheReplyAsItWasOrCheckedWhole) {
  const bool grows = GetParam().change == "grows";
  userWords = grows ? "Helo Bob,\n" : "Thankss, Bob\n";
  original = userWords + tail;
  startOver();
  const std::map<std::string, int> calls = callsOfACleanRun();
  const std::string whole = dir.read("reply.txt");
  ASSERT_EQ(whole.size(), original.size() + (grows ? 1 : -1));
  ASSERT_TRUE(whole.ends_with(tail));
  ASSERT_GE(calls.size(), 5u) << "strace saw too little of the road";
  for (const auto& [call, count] : calls) {
    for (int n = 1; n <= count; ++n) {
      for (const char* from : {"", "+"}) {
        const std::string inject = call + ":error=" + GetParam().errorName + ":when=" + std::to_string(n) + from;
        SCOPED_TRACE(inject);
        startOver();
        const ScriptedRun run = checkUnderStrace(inject);
        const std::string reply = dir.read("reply.txt");
        ASSERT_TRUE(reply == original || reply == whole) << run.err;
        EXPECT_EQ(reply, run.exitCode == 0 ? whole : original) << run.err;
        // The checker's copy stays where its removal failed, or where the stand-in checker, its
        // own calls failing, hangs until the run is killed.
        std::filesystem::remove(dir.file("reply.pennet-spell.txt"));
        const ScriptedRun next = runScripted(dir.path(), argv(), "", environment());
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(dir.read("reply.txt"), whole) << next.err;
        EXPECT_TRUE(onlyTheReplyIsLeft());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SpellerFaultsByChange,
                         ::testing::Values(SpellerFault{"grows", "ENOSPC"}, SpellerFault{"grows", "EIO"},
                                           SpellerFault{"grows", "EINTR"}, SpellerFault{"shrinks", "ENOSPC"},
                                           SpellerFault{"shrinks", "EIO"}, SpellerFault{"shrinks", "EINTR"}),
                         [](const ::testing::TestParamInfo<SpellerFault>& fault) {
                           return fault.param.change + "_" + fault.param.errorName;
                         });

// A stop that reaches pennet-spell while the checker runs: the checker finishes, its corrections
// are dropped with the copy, and the stop is the exit status.
TEST_F(SpellerRun, AStopWhileTheCheckerRunsLeavesTheReplyAsItWas) {
  writeCorrectingChecker(dir, "touch started\nwhile [ ! -e stopped ]; do sleep 0.01; done\n");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(dir.file("stopped"));
    std::filesystem::remove(dir.file("started"));
    const testing_support::ExecImage image(argv(), environment(), dir.path().string());
    const pid_t pid = fork();
    if (pid == 0) image.execInChild();
    for (int tries = 0; tries < 500 && !dir.exists("started"); ++tries) usleep(10'000);
    ASSERT_TRUE(dir.exists("started"));
    kill(pid, signal);
    usleep(50'000);
    dir.write("stopped", "");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // An interrupt is the checker's while it runs, as system(3) has it.
    const bool interrupt = signal == SIGINT;
    EXPECT_EQ(testing_support::decodeWaitStatus(status), interrupt ? 0 : 128 + signal);
    EXPECT_EQ(dir.read("reply.txt"), interrupt ? checked : original);
    EXPECT_TRUE(onlyTheReplyIsLeft());
    dir.write("reply.txt", original);
  }
}

// A stop or a kill while the corrections are written back: a stop leaves the reply as it was or
// checked whole; a kill, which nothing can catch, leaves it so or with its record in the state
// folder, from which the next run puts it right. Either way the next run ends with the
// corrections and leaves nothing behind.
TEST_F(SpellerRun, AStopOrAKillDuringTheWriteBackNeverLosesTheUsersWords) {
  std::string longWords = "Helo Bob,\n";
  while (longWords.size() < 20'000'000) longWords += "and many more words of a long reply, line after line\n";
  userWords = longWords;
  original = userWords + tail;
  checked = "Hello" + original.substr(4);
  for (int signal : {SIGTERM, SIGKILL}) {
    for (int delayMicroseconds : {0, 2'000, 20'000}) {
      SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(delayMicroseconds) + " us");
      startOver();
      const std::filesystem::path record = recordOfReply();
      const testing_support::ExecImage image(argv(), environment(), dir.path().string());
      const pid_t pid = fork();
      if (pid == 0) image.execInChild();
      // The write-back begins once its record is on the disk under its name.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!std::filesystem::exists(record) && !testing_support::endedStatus(pid) &&
             std::chrono::steady_clock::now() < giveUp) {
        usleep(100);
      }
      usleep(static_cast<useconds_t>(delayMicroseconds));
      kill(pid, signal);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      const std::string reply = dir.read("reply.txt");
      if (signal == SIGTERM || (reply != original && reply != checked)) {
        EXPECT_TRUE(signal == SIGKILL || reply == original || reply == checked) << "the reply is half written";
        EXPECT_EQ(std::filesystem::exists(record), signal == SIGKILL) << "the record of a write-back cut short";
      }
      // A kill leaves the checker's copy of the user's words beside the reply (its name taken, the
      // next run's copy takes another).
      if (signal == SIGKILL) std::filesystem::remove(dir.file("reply.pennet-spell.txt"));
      const ScriptedRun next = runScripted(dir.path(), argv(), "", environment());
      EXPECT_EQ(next.exitCode, 0) << next.err;
      EXPECT_TRUE(dir.read("reply.txt") == checked) << "the next run does not end with the corrections";
      EXPECT_TRUE(onlyTheReplyIsLeft());
      if (signal == SIGKILL && reply != original && reply != checked) {
        EXPECT_NE(next.err.find("reply.txt was cut short: the reply is as it was before it."), std::string::npos)
            << next.err;
      }
    }
  }
}

// Without a place for the state folder (no home, or a home that cannot take it) the corrections
// are written back without a record, and nothing is left anywhere.
TEST_F(SpellerRun, WithoutAStateFolderTheCorrectionsGoInWithoutARecord) {
  const testing_support::TempDir homes;
  homes.write("not-a-folder", "");
  for (const std::string& home : {std::string(), homes.file("not-a-folder").string()}) {
    SCOPED_TRACE("HOME=" + home);
    startOver();
    const ScriptedRun run = runScripted(dir.path(), argv(), "",
                                        {{"PENNET_SIGNED_FROM", std::to_string(userWords.size())},
                                         {"XDG_STATE_HOME", ""},
                                         {"HOME", home}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("reply.txt"), checked);
    EXPECT_TRUE(onlyTheReplyIsLeft());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(homes.path()), {}), 1);
  }
}

}  // namespace
}  // namespace pennet_e2e
