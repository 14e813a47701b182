/*
 * Runs small shell commands through runProgram and checks its result: output and errors as
 * separate byte strings, and a status that is the exit code, 128 plus a signal's number, 127 for a
 * program that cannot start, or no value after a timeout.
 */
#include "harness/program_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

TEST(RunProgram, InputOutputErrorsAndStatusAreKeptApart) {
  const std::string input("3\r\n\0\xff", 5);
  const ProgramResult result = runProgram(
      {.argv = {"/bin/sh", "-c", "cat; printf oops >&2; [ -t 0 ] || [ -t 1 ] || exit 7"},
       .input = input});
  EXPECT_EQ(result.output, input);
  EXPECT_EQ(result.errors, "oops");
  EXPECT_EQ(result.status, 7);  // neither side is a terminal
}

TEST(RunProgram, LargeInputAndOutputDoNotDeadlock) {
  // 1 MiB is more than a pipe holds, so cat blocks on its output unless that is read while the
  // input is still being written.
  const std::string input(1 << 20, 'k');
  const ProgramResult result = runProgram({.argv = {"cat"}, .input = input});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.size(), input.size());
}

TEST(RunProgram, AProgramThatStopsReadingEarlyIsNoError) {
  const ProgramResult result =
      runProgram({.argv = {"head", "-c", "2"}, .input = std::string(1 << 20, 'k')});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "kk");
}

TEST(RunProgram, AHangingProgramIsKilledAtTheTimeout) {
  // exec puts sleep in the shell's own process, so no second process is left holding the output
  // pipe.
  const ProgramResult result =
      runProgram({.argv = {"/bin/sh", "-c", "printf partial; exec sleep 30"}, .timeout = 100ms});
  EXPECT_EQ(result.status, std::nullopt);
  EXPECT_EQ(result.output, "partial");
}

TEST(RunProgram, SignalsAndStartFailuresAreReported) {
  EXPECT_EQ(runProgram({.argv = {"/bin/sh", "-c", "kill -TERM $$"}}).status, 128 + SIGTERM);
  const ProgramResult missing = runProgram({.argv = {"/nonexistent/program"}});
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.errors.find("cannot start"), std::string::npos);
}

}  // namespace
}  // namespace testing_support
