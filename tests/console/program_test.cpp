/*
 * Runs short program bodies through console::runProgram on an in-memory terminal and platform, and
 * checks the exit code, the report and the files left behind. A body can end by returning, by
 * throwing ProgramEnd, by a stop from outside or by a run-time error. Each test sets up the
 * terminal and platform before the run and reads the results after it, because text held back for
 * open files is written out as the program ends.
 */
#include "console/program.h"

#include <gtest/gtest.h>

#include "console/dos_path.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/run_time_error.h"
#include "harness/temp_dir.h"
#include "tests/support/host_only.h"

namespace {

using namespace std::chrono_literals;
using console::Services;

class ProgramTest : public ::testing::Test {
 public:
  // The members are constructed before this body runs, so the directory already exists when its
  // path becomes the program's current directory.
  ProgramTest() { platform.cwd = dir.path().string(); }

  int run(const console::ProgramBody& body) { return console::runProgram("PENRUN", terminal, platform, body); }

  testing_support::TempDir dir;
  console::MemoryPlatform platform;
  console::MemoryTerminal terminal;
};

const std::string missingFileReport = "\r\nFile not found in module PENRUN   at address 0002:0001\r\n";
// No test creates BAT.LOC, so this open fails and ends the body with a run-time error.
const auto openMissingFile = [](Services& s) { s.files.openForReading("BAT.LOC", 3); };

TEST_F(ProgramTest, AReturningBodyEndsWithCodeZeroAndItsFilesWritten) {
  POSIX_HOST_ONLY();
  int code = run([](Services& s) {
    s.files.openForAppending("REPLY.MSG", 2);
    s.files.writeLine(2, "signed");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(terminal.finished());
  EXPECT_EQ(terminal.report(), "");
  EXPECT_EQ(dir.read("reply.msg"), "signed\n");
}

TEST_F(ProgramTest, AProgramEndGivesItsExitCode) {
  // The exception does not escape run: its number comes back as the return value.
  EXPECT_EQ(run([](Services&) { throw console::ProgramEnd{3}; }), 3);
  EXPECT_TRUE(terminal.finished());
}

TEST_F(ProgramTest, AStopFromOutsideWritesWhatTheFilesHeldBack) {
  dir.write("reply.msg", "Hi\n");  // the reply's own line end, whatever the host's is
  terminal.keepInputOpen(true);
  // Requested before the run, yet both file calls still go through; pollKey is where the stop
  // takes effect.
  terminal.requestStop(15);
  int code = run([](Services& s) {
    s.files.openForAppending("REPLY.MSG", 2);
    s.files.writeLine(2, "signed");
    s.screenAndKeyboard.pollKey();
    ADD_FAILURE() << "the program went on after the stop";
  });
  // A stop by signal 15 gives 128 + 15 = 143.
  EXPECT_EQ(code, 128 + 15);
  EXPECT_TRUE(terminal.finished());
  EXPECT_EQ(dir.read("reply.msg"), "Hi\nsigned\n");
}

// A file read through (a long list or signature) notices a stop from outside while it reads, and
// a reply appended to whole or not at all is put back.
TEST_F(ProgramTest, AStopWhileReadingEndsTheProgramAndPutsAWholeReplyBack) {
  // 1 << 20 is 1,048,576 characters with no line end, so a single readLine has to go through the
  // whole file.
  dir.write("LONG.TXT", std::string(1 << 20, 'x'));
  dir.write("reply.msg", "mine\n");
  terminal.keepInputOpen(true);
  int code = run([this](Services& s) {
    s.files.openForAppendingWhole(console::Text("REPLY.MSG"), 2, [] { return console::LockWait::tryAgain; });
    s.files.writeLine(2, "signature");
    s.files.openForReading("LONG.TXT", 3);
    // Requested only after both opens and the write, so the read is what must notice it.
    terminal.requestStop(15);
    s.files.readLine(3);
    ADD_FAILURE() << "the read went on after the stop";
  });
  EXPECT_EQ(code, 128 + 15);
  EXPECT_EQ(dir.read("reply.msg"), "mine\n");
}

TEST_F(ProgramTest, TheReportWithoutATerminalAsksForNoKey) {
  terminal.setInteractive(false);
  EXPECT_EQ(run(openMissingFile), 255);
  EXPECT_EQ(terminal.report(), missingFileReport);
  EXPECT_TRUE(terminal.finished());
}

TEST_F(ProgramTest, TheReportOnATerminalWaitsForOneKey) {
  POSIX_HOST_ONLY();
  terminal.setInteractive(true);
  terminal.type("early");  // pressed before the report: dropped, does not end the wait
  terminal.keepInputOpen(true);
  // The clock is the terminal's own; reaching 5000 ms shows that this key, not "early", ended the
  // wait.
  terminal.typeAt(5000ms, "x");
  int code = run([](Services& s) {
    s.files.openForAppending("REPLY.MSG", 2);
    s.files.writeLine(2, "kept");
    s.files.openForReading("BAT.LOC", 3);
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(terminal.report(), missingFileReport + "\r\nHit any key to return to system\r\n");
  EXPECT_GE(terminal.clock(), 5000ms) << "waited for the key";
  EXPECT_EQ(dir.read("reply.msg"), "kept\n") << "held-back text written";
  EXPECT_TRUE(terminal.finished());
}

TEST_F(ProgramTest, TheReportOnATerminalStopsWaitingWhenInputEnds) {
  // Input is not kept open here, so it ends without a key: the prompt still appears, but the run
  // returns.
  terminal.setInteractive(true);
  EXPECT_EQ(run(openMissingFile), 255);
  EXPECT_EQ(terminal.report(), missingFileReport + "\r\nHit any key to return to system\r\n");
}

TEST_F(ProgramTest, AFailureWhileClosingAfterAnErrorIsNotReportedAgain) {
  POSIX_HOST_ONLY();
  int code = run([](Services& s) {
    // On Linux this is /dev/full, where writes fail for lack of space. The line is held back, so
    // writeLine succeeds and the failure comes only at closing, after the missing file has already
    // been reported.
    s.files.openForAppending("C:\\DEV\\FULL", 2);
    s.files.writeLine(2, "lost");
    s.files.openForReading("BAT.LOC", 3);
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(terminal.report(), missingFileReport);
}

TEST_F(ProgramTest, AFailureWhileEndingIsReported) {
  POSIX_HOST_ONLY();
  int code = run([](Services& s) {
    s.files.openForAppending("C:\\DEV\\FULL", 2);
    s.files.writeLine(2, "lost");
  });
  // The body itself returned normally; the failed write at closing turns code 0 into 255.
  EXPECT_EQ(code, 255);
  EXPECT_EQ(terminal.report(), "\r\nDisk full in module PENRUN   at address 0002:0008\r\n");
}

TEST_F(ProgramTest, AMissingInterpreterIsReported) {
  platform.childOutcome = console::ChildOutcome::cannotStart;
  EXPECT_EQ(run([](Services& s) { s.system.runCommand("x"); }), 255);
  EXPECT_EQ(terminal.report(), "\r\nIllegal function call in module PENRUN   at address 0003:0001\r\n");
}

}  // namespace
