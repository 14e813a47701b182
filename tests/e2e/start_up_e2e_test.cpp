// The real pennet's start in surroundings that would hold it up or mislead it: a terminfo entry
// that is a FIFO, a current directory removed under it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/finisher_e2e_support.h"
#include "harness/pty_session.h"

namespace pennet_e2e {
namespace {

class StartUpSurroundings : public ::testing::Test {
 protected:
  StartUpSurroundings() {
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("reply.txt", original);
  }

  testing_support::TempDir dir;
  const std::string original = "Hello Bob,\n";
};

// A start in a folder that was removed under it is a run-time error with its report, not the
// notice that the configuration is missing.
TEST_F(StartUpSurroundings, ACurrentDirectoryThatIsGoneIsARunTimeError) {
  std::filesystem::create_directory(dir.file("gone"));
  const auto run = testing_support::runProgram(
      {.argv = {"/bin/sh", "-c", "cd gone && rmdir ../gone && exec \"$0\" reply.txt", PENNET_BINARY},
       .workingDirectory = dir.path().string(),
       .input = "3"});
  EXPECT_EQ(run.status, 255) << run.errors;
  EXPECT_NE(run.errors.find("Path not found in module PENNET"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find("N O   C O N F I G U R A T I O N"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("reply.txt"), original);
}

// A terminfo entry that is a FIFO is no entry: the start goes on without it.
TEST_F(StartUpSurroundings, ATerminfoEntryThatIsAFifoDoesNotHoldUpTheStart) {
  std::filesystem::create_directories(dir.file("terminfo/x"));
  ASSERT_EQ(mkfifo(dir.file("terminfo/x/xterm-256color").c_str(), 0600), 0);
  testing_support::PtySession session({.argv = {PENNET_BINARY, "reply.txt"},
                                       .workingDirectory = dir.path().string(),
                                       .environment = {{"TERMINFO", dir.file("terminfo").string()}}});
  ASSERT_TRUE(session.waitForText(7, "Select Signature")) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(dir.read("reply.txt"), original);
}

}  // namespace
}  // namespace pennet_e2e
