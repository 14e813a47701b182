// The signature road of the real pennet under injected system call failures (strace's fault
// injection, limited to the calls on the reply, its kept bytes and the signature file): whatever
// call fails, once or from then on, the reply is afterwards exactly as it was or exactly signed;
// a failing fsync is always reported, and a call that waits is never given up on for one signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/e2e/finisher_e2e_support.h"
#include "tests/support/child_process.h"

namespace pennet_e2e {
namespace {

const char* const strace = "/usr/bin/strace";

struct ReplyKind {
  const char* name;
  std::string original;
  std::string finished;
};

const std::vector<ReplyKind> replyKinds = {
    {"line feeds", "Hello Bob,\n", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"no last line end", "Hello Bob,", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"end-of-file mark and padding", std::string("Hello Bob,\r\n\x1a\0\0", 15),
     "Hello Bob,\r\n-- \r\nAlice\r\n" + bareStamp + "\r\n"},
};

// What an injected failure must end in, beyond "as it was or signed": a failing fsync is a failure,
// since the reply may never have reached the disk; a call that waits, interrupted once by a
// signal, is made again and the signing goes on.
enum class Demand { asItWasOrSigned, reported, signedReply };

Demand demandFor(const std::string& call, const std::string& errorName, bool once) {
  static const std::set<std::string> callsThatWait = {"openat", "pread64", "pwrite64", "fsync",
                                                      "flock",  "unlink",  "ftruncate", "close"};
  const bool interruptedOnce = errorName == "EINTR" && once;
  if (interruptedOnce && callsThatWait.contains(call)) return Demand::signedReply;
  if (call == "fsync" && !interruptedOnce) return Demand::reported;
  return Demand::asItWasOrSigned;
}

class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.003", "-- \nAlice\n");
  }

  // pennet signs reply.txt with signature 3 under strace; `inject` is an -e inject=... rule or empty.
  ScriptedRun signUnderStrace(const std::string& inject, const std::string& log = "/dev/null") {
    std::vector<std::string> argv = {strace, "-f", "-qq", "-o", log};
    for (const char* name : {"reply.txt", "reply.txt.pennet-saved", "PENNET.003"}) {
      argv.push_back("-P");
      argv.push_back(dir.file(name).string());
    }
    if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + inject});
    argv.push_back(PENNET_BINARY);
    argv.push_back("reply.txt");
    return runScripted(dir.path(), argv, "3");
  }

  // How often each system call is made on those files in an undisturbed run.
  std::map<std::string, int> callsOfACleanRun() {
    const std::string log = dir.file("calls.log").string();
    EXPECT_EQ(signUnderStrace("", log).exitCode, 0);
    const std::map<std::string, int> calls = callsInStraceLog(dir.read("calls.log"));
    std::filesystem::remove(dir.file("calls.log"));
    return calls;
  }

  testing_support::TempDir dir;
};

TEST_F(FaultMatrix, EveryFailingCallLeavesTheReplyAsItWasOrSigned) {
  for (const ReplyKind& kind : replyKinds) {
    dir.write("reply.txt", kind.original);
    const std::map<std::string, int> calls = callsOfACleanRun();
    ASSERT_EQ(dir.read("reply.txt"), kind.finished) << kind.name;
    ASSERT_GE(calls.size(), 5u) << "strace saw too little of the road";
    for (const auto& [call, count] : calls) {
      // Each injected error and the report it gives (an interrupted call that stays interrupted
      // is given up on as an access error).
      const std::pair<const char*, const char*> errors[] = {{"ENOSPC", "Disk full"},
                                                            {"EIO", "Device I/O error"},
                                                            {"EACCES", "Path/File access error"},
                                                            {"EINTR", "Path/File access error"}};
      for (const auto& [errorName, report] : errors) {
        for (int n = 1; n <= count; ++n) {
          for (const char* from : {"", "+"}) {
            const std::string inject = call + ":error=" + errorName + ":when=" + std::to_string(n) + from;
            SCOPED_TRACE(std::string(kind.name) + ", " + inject);
            dir.write("reply.txt", kind.original);
            std::filesystem::remove(dir.file("reply.txt.pennet-saved"));
            const ScriptedRun run = signUnderStrace(inject);
            const std::string reply = dir.read("reply.txt");
            ASSERT_TRUE(reply == kind.original || reply == kind.finished) << run.err;
            switch (demandFor(call, errorName, *from == '\0')) {
              case Demand::signedReply:
                EXPECT_EQ(run.exitCode, 0) << "not made again: " << run.err;
                EXPECT_FALSE(dir.exists("reply.txt.pennet-saved")) << "the kept bytes were left to stop the next signing";
                break;
              case Demand::reported: EXPECT_NE(run.exitCode, 0) << "the failure passed for a signed reply"; break;
              case Demand::asItWasOrSigned: break;
            }
            if (run.exitCode == 0) {
              EXPECT_EQ(reply, kind.finished);
              EXPECT_EQ(run.err, "");
            } else {
              ASSERT_EQ(run.exitCode, 255) << run.err;
              EXPECT_NE(run.err.find(std::string(report) + " in module PENNET   at address 000"), std::string::npos)
                  << run.err;
              // A put-back that could not be finished is told about, naming the reply.
              if (run.err.find("could not be put back") != std::string::npos) {
                EXPECT_NE(run.err.find(dir.file("reply.txt").string() + " could not be put back: its first "),
                          std::string::npos)
                    << run.err;
              }
              // A failure reported is never a reply signed behind the report's back.
              EXPECT_EQ(reply, kind.original) << run.err;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pennet_e2e

namespace pennet_e2e {
namespace {

// A signature of about 20 MB, so that signing takes a while.
std::string longSignature() {
  std::string text;
  for (int line = 0; text.size() < 20'000'000; ++line) text += "a long signature, line " + std::to_string(line) + "\n";
  return text;
}

// Waits until the file has grown beyond `size` bytes: the program writing it has begun.
bool waitForGrowth(const std::filesystem::path& file, std::uintmax_t size) {
  for (int tries = 0; tries < 500; ++tries) {
    std::error_code error;
    if (std::filesystem::file_size(file, error) > size && !error) return true;
    usleep(10'000);
  }
  return false;
}

// The real pennet on reply.txt in the directory, the key on a pipe, both outputs thrown away.
pid_t startPennet(const std::filesystem::path& directory, const std::string& key) {
  int keys[2];
  if (pipe(keys) != 0) return -1;
  const testing_support::ExecImage image({PENNET_BINARY, "reply.txt"}, {}, directory.string());
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(keys[0], STDIN_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    image.execInChild();
  }
  (void)!write(keys[1], key.data(), key.size());
  close(keys[0]);
  close(keys[1]);
  return pid;
}

// The child's exit code or 128 + its signal; nullopt (and the child killed) when it has not
// ended within the time.
std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds limit) {
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += std::chrono::milliseconds(10)) {
    if (auto status = testing_support::endedStatus(pid)) {
      testing_support::killAndReap(pid);
      return status;
    }
    usleep(10'000);
  }
  testing_support::killAndReap(pid);
  return std::nullopt;
}

class LongSignature : public ::testing::Test {
 protected:
  LongSignature() {
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.001", signature);
    dir.write("PENNET.002", "short\n");
    dir.write("reply.txt", original);
  }

  testing_support::TempDir dir;
  const std::string original = "Hi Bob,\n";
  const std::string signature = longSignature();
};

TEST_F(LongSignature, TwoPennetsOnOneReplyTakeTurns) {
  const pid_t first = startPennet(dir.path(), "1");
  ASSERT_TRUE(waitForGrowth(dir.file("reply.txt"), original.size()));
  // The second waits for the whole of the first: limits generous enough for a sanitizer build.
  const auto second = testing_support::runProgram({.argv = {PENNET_BINARY, "reply.txt"},
                                                    .workingDirectory = dir.path().string(),
                                                    .input = "2",
                                                    .timeout = std::chrono::seconds(60)});
  EXPECT_EQ(waitForEnd(first, std::chrono::seconds(60)), 0);
  EXPECT_EQ(second.status, 0) << second.errors;
  EXPECT_TRUE(dir.read("reply.txt") == original + signature + bareStamp + "\nshort\n" + bareStamp + "\n")
      << "the signatures ran into each other";
}

TEST_F(LongSignature, AStopFromOutsideWhileSigningPutsTheReplyBack) {
  // Signature 3 is one line of the same length: its line is written piece by piece.
  std::string oneLine = signature;
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
  dir.write("PENNET.003", oneLine);
  for (const char* key : {"1", "3"}) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string("signature ") + key + ", signal " + std::to_string(signal));
      const pid_t pennet = startPennet(dir.path(), key);
      ASSERT_TRUE(waitForGrowth(dir.file("reply.txt"), original.size()));
      kill(pennet, signal);
      EXPECT_EQ(waitForEnd(pennet, std::chrono::seconds(1)), 128 + signal);
      EXPECT_TRUE(dir.read("reply.txt") == original) << "the reply was not put back";
    }
  }
}

// The bytes kept beside a reply that an earlier run could not put back are never overwritten: the
// signing is refused, the report names them, and the reply and they stay as they are.
TEST(KeptBytes, LeftFromAnEarlierRunStopTheSigningUntilTheUserMendsTheReply) {
  testing_support::TempDir dir;
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  dir.write("PENNET.001", "-- \nAlice\n");
  const std::string reply = "Hi\r\n\x1a";
  dir.write("reply.txt", reply);
  dir.write("reply.txt.pennet-saved", "kept");
  const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, "reply.txt"}, "1");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.err.find("File already exists in module PENNET"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(dir.file("reply.txt.pennet-saved").string() + " is left from an append that did not finish"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(dir.read("reply.txt"), reply);
  EXPECT_EQ(dir.read("reply.txt.pennet-saved"), "kept");
}

// PENNET's and PENRUN's own files must be regular files: a device or a FIFO in their place is
// refused at once with error 75 (a list file that cannot be opened leads back to the menu), and
// the reply stays as it was.
TEST(IrregularFiles, AreRefusedAtOnce) {
  struct Case {
    const char* file;
    const char* program;
    const char* keys;
    int exitCode;
  };
  const Case cases[] = {
      {"PENNET.CFG", PENNET_BINARY, "", 255},
      {"PENNET.003", PENNET_BINARY, "3", 255},
      {"pennet.lst", PENNET_BINARY, "\x1bOP0", 0},
      {"bat.loc", PENRUN_BINARY, "", 255},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"/dev/zero", "fifo"}) {
      SCOPED_TRACE(std::string(c.file) + " as " + kind);
      testing_support::TempDir dir;
      dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
      dir.write("reply.txt", "Hi\n");
      std::filesystem::remove(dir.file(c.file));
      if (std::string(kind) == "fifo") {
        ASSERT_EQ(mkfifo(dir.file(c.file).c_str(), 0600), 0);
      } else {
        std::filesystem::create_symlink(kind, dir.file(c.file));
      }
      const ScriptedRun run = runScripted(dir.path(), {c.program, "reply.txt"}, c.keys);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
      if (c.exitCode == 255) {
        EXPECT_NE(run.err.find("Path/File access error in module "), std::string::npos) << run.err;
      }
      EXPECT_EQ(dir.read("reply.txt"), "Hi\n");
    }
  }
}

}  // namespace
}  // namespace pennet_e2e
