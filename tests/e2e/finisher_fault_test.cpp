// The signature road of the real pennet under injected system call failures and kills (strace's
// fault injection, limited to the calls on the reply, the record of its signing and the signature
// file): whatever call fails, once or from then on, the reply is afterwards exactly as it was or
// exactly signed, a failing fsync is always reported, and a call that waits is never given up on
// for one signal; whatever call the run is killed at, the next run leaves it signed once.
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
#include <thread>

#include "tests/e2e/finisher_e2e_support.h"
#include "harness/child_process.h"

namespace pennet_e2e {
namespace {

const char* const strace = "/usr/bin/strace";

// Where the record of a signing of the reply lies, with XDG_STATE_HOME at `stateHome`: named after
// the file's device and inode.
std::filesystem::path recordOf(const std::filesystem::path& reply, const std::filesystem::path& stateHome) {
  struct stat status {};
  (void)stat(reply.c_str(), &status);
  return stateHome / ("pennet/append-" + std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino));
}

struct ReplyKind {
  const char* name;
  std::string original;
  std::string finished;
};

const std::vector<ReplyKind> replyKinds = {
    {"line feeds", "Hello Bob,\n", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"no last line end", "Hello Bob,", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"empty", "", "-- \nAlice\n" + bareStamp + "\n"},
    {"end-of-file mark and padding", std::string("Hello Bob,\r\n\x1a\0\0", 15),
     "Hello Bob,\r\n-- \r\nAlice\r\n" + bareStamp + "\r\n"},
};

// What an injected failure must end in, beyond "as it was or signed": a failing fsync is a failure,
// since the reply may never have reached the disk; a call that waits, interrupted once by a
// signal, is made again and the signing goes on.
enum class Demand { asItWasOrSigned, reported, signedReply };

Demand demandFor(const std::string& call, const std::string& errorName, bool once) {
  static const std::set<std::string> callsThatWait = {"openat", "pread64", "pwrite64", "fsync",
                                                      "unlink", "ftruncate", "close"};
  const bool interruptedOnce = errorName == "EINTR" && once;
  if (interruptedOnce && callsThatWait.contains(call)) return Demand::signedReply;
  if (call == "fsync" && !interruptedOnce) return Demand::reported;
  return Demand::asItWasOrSigned;
}

class FaultMatrix : public ::testing::TestWithParam<ReplyKind> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.003", "-- \nAlice\n");
  }

  // pennet signs reply.txt with signature 3 under strace; `inject` is an -e inject=... rule or empty.
  ScriptedRun signUnderStrace(const std::string& inject, const std::string& log = "/dev/null") {
    std::vector<std::string> argv = {strace, "-f", "-qq", "-o", log};
    const std::string record = recordOfReply().string();
    for (const std::string& path : {dir.file("reply.txt").string(), record, record + ".new",
                                    dir.file("state/pennet").string(), dir.file("PENNET.003").string()}) {
      argv.push_back("-P");
      argv.push_back(path);
    }
    if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + inject});
    argv.push_back(PENNET_BINARY);
    argv.push_back("reply.txt");
    return runScripted(dir.path(), argv, "3", stateHere());
  }

  // A run of pennet on reply.txt without strace.
  ScriptedRun sign(const std::string& keys) { return runScripted(dir.path(), {PENNET_BINARY, "reply.txt"}, keys, stateHere()); }

  // Signing records are kept in the test's own folder.
  testing_support::Environment stateHere() const { return {{"XDG_STATE_HOME", dir.file("state").string()}}; }

  std::filesystem::path recordOfReply() const { return recordOf(dir.file("reply.txt"), dir.file("state")); }

  // The names in the records' folder.
  std::vector<std::string> stateFolder() const { return dir.namesIn("state/pennet"); }

  void startOver(const std::string& reply) {
    dir.write("reply.txt", reply);
    std::filesystem::remove_all(dir.file("state"));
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

TEST_P(FaultMatrix, EveryFailingCallLeavesTheReplyAsItWasOrSigned) {
  const ReplyKind& kind = GetParam();
  startOver(kind.original);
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
          // EACCES on the lock is another program holding it: the lock tests see to that road.
          if (call == "fcntl" && std::string_view(errorName) == "EACCES") continue;
          startOver(kind.original);
          const ScriptedRun run = signUnderStrace(inject);
          const std::string reply = dir.read("reply.txt");
          ASSERT_TRUE(reply == kind.original || reply == kind.finished) << run.err;
          switch (demandFor(call, errorName, *from == '\0')) {
            case Demand::signedReply: EXPECT_EQ(run.exitCode, 0) << "not made again: " << run.err; break;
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
          // The record stays only where the next run needs it: for a reply that could not be
          // put back, or one signed whole (which the next run sees as such).
          const bool recordNeeded = run.err.find("could not be put back") != std::string::npos || call == "unlink";
          if (!recordNeeded) {
            EXPECT_EQ(stateFolder(), std::vector<std::string>{}) << "a record was left behind";
          }
        }
      }
    }
  }
}

// The kill table: a run killed at any call on the reply, its record or the signature file (a
// closed terminal, the out-of-memory killer, a power cut) leaves a reply that the next run signs
// exactly once: a part of a signature is taken away first, and a signing found whole is not
// made again.
TEST_P(FaultMatrix, AKillAtAnyCallLeavesAReplyTheNextRunSignsOnce) {
  const ReplyKind& kind = GetParam();
  startOver(kind.original);
  const std::map<std::string, int> calls = callsOfACleanRun();
  for (const auto& [call, count] : calls) {
    for (int n = 1; n <= count; ++n) {
      const std::string inject = call + ":signal=SIGKILL:when=" + std::to_string(n);
      SCOPED_TRACE(std::string(kind.name) + ", " + inject);
      startOver(kind.original);
      signUnderStrace(inject);
      const std::string left = dir.read("reply.txt");
      // Killed at the last close, which lets go of the reply once its record is gone: that run was
      // done, and another one would sign anew.
      if (call == "close" && n == count) {
        EXPECT_TRUE(left == kind.finished) << "left: " << left;
        EXPECT_EQ(stateFolder(), std::vector<std::string>{});
        continue;
      }
      const ScriptedRun rerun = sign("3");
      EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
      EXPECT_TRUE(dir.read("reply.txt") == kind.finished) << "left: " << left << "\nafter: " << dir.read("reply.txt");
      if (left != kind.original && left != kind.finished) {
        EXPECT_NE(rerun.err.find("A signing of this reply was cut short: the reply is as it was before it."),
                  std::string::npos)
            << rerun.err;
      }
      EXPECT_EQ(stateFolder(), std::vector<std::string>{});
    }
  }
}

// A signature that takes several writes, killed at each of them: every write ends on a page
// boundary of the reply, so the next run finds whole pages of the signature, takes them away and
// signs once.
TEST_P(FaultMatrix, AKillBetweenTheWritesOfALongSignatureLeavesPagesTheNextRunTakesAway) {
  const ReplyKind& kind = GetParam();
  std::string signature;
  for (int line = 0; signature.size() < 2'500'000; ++line) signature += "line " + std::to_string(line) + " of a long signature\n";
  dir.write("PENNET.003", signature);
  startOver(kind.original);
  const std::map<std::string, int> calls = callsOfACleanRun();
  const std::string finished = dir.read("reply.txt");
  ASSERT_GT(finished.size(), signature.size());
  bool pagesLeft = false;
  for (int n = 1; n <= calls.at("pwrite64"); ++n) {
    SCOPED_TRACE(std::string(kind.name) + ", pwrite64 " + std::to_string(n));
    startOver(kind.original);
    signUnderStrace("pwrite64:signal=SIGKILL:when=" + std::to_string(n));
    const std::string left = dir.read("reply.txt");
    const bool part = left != kind.original && left != finished;
    pagesLeft = pagesLeft || part;
    const ScriptedRun rerun = sign("3");
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_TRUE(dir.read("reply.txt") == finished) << "left " << left.size() << " bytes";
    if (part) {
      EXPECT_NE(rerun.err.find("A signing of this reply was cut short: the reply is as it was before it."),
                std::string::npos)
          << rerun.err;
    }
    EXPECT_EQ(stateFolder(), std::vector<std::string>{});
  }
  EXPECT_TRUE(pagesLeft) << "no kill left a part of the signature";
}

// A reply changed after its signing was cut short is never cut: the run refuses with error 58, and
// the report names the record and what to do.
TEST_P(FaultMatrix, AReplyChangedSinceACutShortSigningIsRefused) {
  startOver(GetParam().original);
  signUnderStrace("fsync:signal=SIGKILL:when=3");
  const std::string record = recordOfReply().string();
  ASSERT_TRUE(std::filesystem::exists(record)) << "the run was not stopped while signing";
  const std::string changed = dir.read("reply.txt") + "P.S. one more thing\n";
  dir.write("reply.txt", changed);
  const ScriptedRun rerun = sign("3");
  EXPECT_EQ(rerun.exitCode, 255);
  EXPECT_NE(rerun.err.find("File already exists in module PENNET"), std::string::npos) << rerun.err;
  EXPECT_NE(rerun.err.find(dir.file("reply.txt").string() + " was changed after an append to it was cut short. " +
                           record +
                           " holds what the append overwrote and how long a text it was writing: make the reply "
                           "right, then remove that record."),
            std::string::npos)
      << rerun.err;
  EXPECT_EQ(dir.read("reply.txt"), changed);
  EXPECT_TRUE(std::filesystem::exists(record));
}

INSTANTIATE_TEST_SUITE_P(ReplyKinds, FaultMatrix, ::testing::ValuesIn(replyKinds),
                         [](const ::testing::TestParamInfo<ReplyKind>& row) {
                           std::string name = row.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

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

// Waits until the process has the file open: a signer that reads its signature holds the reply.
bool waitUntilOpen(pid_t pid, const std::filesystem::path& file) {
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 500; ++tries) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      if (std::filesystem::read_symlink(entry.path(), error) == file) return true;
    }
    usleep(10'000);
  }
  return false;
}

// The real pennet on reply.txt in the directory, the key on a pipe, both outputs thrown away.
pid_t startPennet(const std::filesystem::path& directory, const std::string& key,
                  const std::vector<std::string>& argv = {PENNET_BINARY, "reply.txt"},
                  const testing_support::Environment& environment = {}) {
  int keys[2];
  if (pipe(keys) != 0) return -1;
  const testing_support::ExecImage image(argv, environment, directory.string());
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
  ASSERT_TRUE(waitUntilOpen(first, dir.file("PENNET.001")));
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

// The first signer takes its record away only after a delay here. A second signer that waits for
// the reply gets it once that record is gone, so it signs too, instead of taking the first's whole
// signing for a cut-short one of its own.
TEST_F(LongSignature, ASecondSignerGetsTheReplyOnceTheFirstsRecordIsGone) {
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
  const testing_support::Environment state = {{"XDG_STATE_HOME", dir.file("state").string()}};
  const std::filesystem::path record = recordOf(dir.file("reply.txt"), dir.file("state"));
  const pid_t first = startPennet(dir.path(), "1",
                                  {strace, "-f", "-qq", "-o", "/dev/null", "-P", record.string(), "-e",
                                   "inject=unlink:delay_enter=600000:when=1", PENNET_BINARY, "reply.txt"},
                                  state);
  for (int tries = 0; tries < 3000 && !std::filesystem::exists(record); ++tries) usleep(10'000);
  ASSERT_TRUE(std::filesystem::exists(record)) << "the first signer never began";
  const ScriptedRun second = runScripted(dir.path(), {PENNET_BINARY, "reply.txt"}, "2", state);
  EXPECT_EQ(waitForEnd(first, std::chrono::seconds(60)), 0);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(dir.read("reply.txt") == original + signature + bareStamp + "\nshort\n" + bareStamp + "\n")
      << "the second signing is missing: " << dir.read("reply.txt").substr(original.size() + signature.size());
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
      ASSERT_TRUE(waitUntilOpen(pennet, dir.file(std::string("PENNET.00") + key)));
      kill(pennet, signal);
      EXPECT_EQ(waitForEnd(pennet, std::chrono::seconds(1)), 128 + signal);
      EXPECT_TRUE(dir.read("reply.txt") == original) << "the reply was not put back";
    }
  }
}

// What lies beside the reply steers nothing: a ".pennet-saved" file that someone put in the reply's
// folder neither refuses the signing nor reaches the reply.
TEST(ReplyFolder, AFileBesideTheReplyStopsNoSigning) {
  testing_support::TempDir dir;
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  dir.write("PENNET.001", "-- \nAlice\n");
  dir.write("reply.txt", "Hi\r\n\x1a");
  dir.write("reply.txt.pennet-saved", "planted");
  const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, "reply.txt"}, "1",
                                      {{"XDG_STATE_HOME", dir.file("state").string()}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.txt"), "Hi\r\n-- \r\nAlice\r\n" + bareStamp + "\r\n");
  EXPECT_EQ(dir.read("reply.txt.pennet-saved"), "planted");
}

// While the reply is signed, another program renames it and puts a new file under its name; then
// the reply's last close fails. The signed file is put back through the handle that kept the lock;
// without that handle (its duplicate failed), the file under the name is opened again, found to be
// another one and left as it is, and the note says so.
TEST(ReplyFolder, AReplyRenamedWhileSignedIsPutBackAndTheNewFileUnderItsNameLeftAlone) {
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* name;
    const char* injected;  // beside the failing close
    const char* signedFile;
    const char* note;
  } cases[] = {{"kept handle", "", "Hi\n", ""},
               // The sixth fcntl on the reply is the duplicate of its handle.
               {"no kept handle", "fcntl:error=EMFILE:when=6", nullptr, "is now another file, which was left as it is"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.001", "-- \nAlice\n");
    dir.write("reply.txt", "Hi\n");
    // The reply's calls under either name: its write waits a second, its second close fails.
    std::vector<std::string> argv = {strace, "-f", "-qq", "-o", "/dev/null", "-P", dir.file("reply.txt").string(),
                                     "-P", dir.file("signed.txt").string(), "-e", "inject=pwrite64:delay_enter=1000000:when=1",
                                     "-e", "inject=close:error=EIO:when=2"};
    if (*c.injected != 0) argv.insert(argv.end(), {"-e", std::string("inject=") + c.injected});
    argv.insert(argv.end(), {PENNET_BINARY, "reply.txt"});
    const std::filesystem::path record = recordOf(dir.file("reply.txt"), dir.file("state"));
    std::thread renamer([&] {
      // The record is written just before the write that waits.
      for (int tries = 0; tries < 3000 && !std::filesystem::exists(record); ++tries) usleep(10'000);
      std::filesystem::rename(dir.file("reply.txt"), dir.file("signed.txt"));
      dir.write("reply.txt", "a newer reply\n");
    });
    const ScriptedRun run = runScripted(dir.path(), argv, "1", {{"XDG_STATE_HOME", dir.file("state").string()}});
    renamer.join();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(dir.read("reply.txt"), "a newer reply\n");
    EXPECT_EQ(dir.read("signed.txt"), c.signedFile ? c.signedFile : "Hi\n-- \nAlice\n" + bareStamp + "\n");
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
  }
}

// On a file system without locks the lock cannot be taken, and nobody else holds it either: the
// reply is signed at once, as DOS signs it in its compatibility mode.
TEST(ReplyFolder, AFileSystemWithoutLocksSignsAtOnce) {
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
  testing_support::TempDir dir;
  dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  dir.write("PENNET.001", "-- \nAlice\n");
  dir.write("reply.txt", "Hi\n");
  // The fifth fcntl on the reply takes its lock; it and every one after it fail.
  const ScriptedRun run = runScripted(dir.path(),
                                      {strace, "-f", "-qq", "-o", "/dev/null", "-P", dir.file("reply.txt").string(), "-e",
                                       "inject=fcntl:error=ENOLCK:when=5+", PENNET_BINARY, "reply.txt"},
                                      "1", {{"XDG_STATE_HOME", dir.file("state").string()}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("reply.txt"), "Hi\n-- \nAlice\n" + bareStamp + "\n");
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
