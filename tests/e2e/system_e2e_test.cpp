// The system services against the real host: the shell that runs commands, and the run-time error
// report of the real programs on a terminal and through pipes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/testing/memory_terminal.h"
#include "console/posix/platform.h"
#include "console/system.h"
#include "harness/program_run.h"
#include "harness/pty_session.h"
#include "harness/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtySession;
using testing_support::TempDir;

// Keys pressed during the report's short delay are dropped, so the key is pressed again until the
// program ends; returns its exit status.
std::optional<int> pressKeysUntilExit(PtySession& session) {
  // Fifty tries of up to 100 ms each bound the wait at about five seconds. A program that never
  // ends yields nullopt, which fails the caller's comparison with 255 instead of hanging the test.
  for (int attempt = 0; attempt < 50; ++attempt) {
    session.send("k");
    if (auto status = session.waitForExit(100ms)) return status;
  }
  return std::nullopt;
}

TEST(SystemEndToEnd, TheMessagePathReachesTheShellIntact) {
  TempDir dir;
  // Each part would go wrong in its own way if the quoting failed: the apostrophe ends a
  // single-quoted word, the blanks split it, and the backticks and $( ) run touch, leaving a file
  // named tick or dollar.
  const std::string hostile = "a'b `touch tick` $(touch dollar)";
  dir.write(hostile + "/Reply.MSG", "Hi\n");
  // Records its first argument and how many it got.
  dir.write("record", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/seen\"\n");
  ::chmod(dir.file("record").c_str(), 0755);

  console::PosixPlatform platform(0, nullptr);
  console::MemoryTerminal terminal;
  console::ScreenAndKeyboard screenAndKeyboard(terminal);
  console::Files files(platform);
  console::System system(screenAndKeyboard, files, platform);
  // The file name is given in capitals although the file on disk is Reply.MSG, so the path word
  // also has to come out in the host's spelling.
  const std::string dosMessage = console::dosDirectoryOf(dir.path().string()) + "\\" + hostile + "\\REPLY.MSG";
  const std::string command = console::host::quoteForSystemShell(dir.file("record").string());
  system.runCommand(command, system.pathWord(dosMessage));

  // The script writes its argument count before the bar, so "1|" shows that the blanks in the
  // folder name did not split the path.
  EXPECT_EQ(dir.read("seen"), "1|" + dir.file(hostile + "/Reply.MSG").string());
  EXPECT_FALSE(dir.exists("tick"));
  EXPECT_FALSE(dir.exists("dollar"));
  EXPECT_FALSE(std::filesystem::exists(dir.file(hostile + "/tick")));
}

// Shared by the terminal and the pipe test, so both demand the same wording, including the three
// blanks after the module name.
const std::string missingInterpreterReport =
    "Illegal function call in module DRIVER   at address 0003:0002";

TEST(SystemEndToEnd, TheReportOnATerminalAsksForAKey) {
  // COMSPEC names a shell that does not exist, so the driver's shell step fails after "before" has
  // been printed.
  PtySession session({.argv = {TEST_DRIVER_BINARY, "println before", "shell"},
                      .workingDirectory = "",
                      .environment = {{"COMSPEC", "/nonexistent/shell"}}});
  ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system")) << session.screenText();
  EXPECT_NE(session.screenText().find(missingInterpreterReport), std::string::npos) << session.screenText();
  // An empty result means the program is still running after 100 ms. This has to be checked before
  // any key is sent, since a key may end it.
  EXPECT_FALSE(session.waitForExit(100ms)) << "waits for the key";
  EXPECT_EQ(pressKeysUntilExit(session), 255);
  EXPECT_TRUE(session.cursorVisible());
}

TEST(SystemEndToEnd, TheReportThroughPipesGoesToStandardErrorWithoutTheKeyRequest) {
  testing_support::ProgramResult run = testing_support::runProgram(
      {.argv = {TEST_DRIVER_BINARY, "println before", "shell"},
       .environment = {{"COMSPEC", "/nonexistent/shell"}}});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.errors.find(missingInterpreterReport), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Hit any key"), std::string::npos) << run.errors;
  // The printed text is looked for in standard output and the report in standard error, so the two
  // streams must stay apart.
  EXPECT_NE(run.output.find("before"), std::string::npos) << "the last screen as text: " << run.output;
}

TEST(SystemEndToEnd, PenrunWithoutItsLocationFileReportsFileNotFound) {
  TempDir dir;
  // The working directory is a fresh, empty folder, so the start finds no location file there.
  PtySession session({.argv = {PENRUN_BINARY}, .workingDirectory = dir.path().string(), .environment = {}});
  ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system")) << session.screenText();
  EXPECT_NE(session.screenText().find("File not found in module PENRUN   at address 0002:0001"), std::string::npos)
      << session.screenText();
  EXPECT_EQ(pressKeysUntilExit(session), 255);
}

}  // namespace
