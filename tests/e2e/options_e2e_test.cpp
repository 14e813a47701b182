// --help and --version, alone on the command line, answer and end with success; with anything
// beside them they are ordinary arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "tests/e2e/finisher_e2e_support.h"

namespace pennet_e2e {
namespace {

// Runs each program with a single option in an empty directory and looks for a known phrase in
// what it prints. Each row of the table becomes a test of its own, named by caseName from the
// program's file name and the option. A last test gives penrun the option together with a second
// word and checks that both arrive at the command in bat.loc.
struct OptionCase {
  const char* program;
  const char* option;
  const char* expected;  // a part of the answer
};

// "pennet_check_version" for pennet-check --version.
std::string caseName(const OptionCase& c) {
  // GoogleTest takes only letters, digits and underscores in a case name, and no name twice in a
  // suite; the directory part of the path is dropped.
  std::string name = std::filesystem::path(c.program).filename().string() + c.option;
  // The cast matters because isalnum is undefined for a negative char.
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  // "pennet-check--version" is "pennet_check__version" by now; the doubled underscore shrinks to
  // one.
  name.erase(std::unique(name.begin(), name.end(), [](char a, char b) { return a == '_' && b == '_'; }), name.end());
  return name;
}

class AnswersAloneTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(AnswersAloneTest, PrintsAndEndsWithSuccess) {
  const OptionCase& c = GetParam();
  testing_support::TempDir empty;  // no PENNET.CFG, no bat.loc: nothing of the program runs
  const ScriptedRun run = runScripted(empty.path(), {c.program, c.option}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, AnswersAloneTest,
                         ::testing::Values(OptionCase{PENNET_BINARY, "--help", "usage: pennet REPLY"},
                                           OptionCase{PENNET_BINARY, "--version", "pennet 2.0"},
                                           OptionCase{PENRUN_BINARY, "--help", "bat.loc is read from the current directory"},
                                           OptionCase{PENRUN_BINARY, "--version", "penrun 2.0"},
                                           OptionCase{PENNET_EDITOR_BINARY, "--help", "--setup"},
                                           OptionCase{PENNET_EDITOR_BINARY, "--version", "pennet-editor 2.0"},
                                           OptionCase{PENNET_CHECK_BINARY, "--help", "Usage: pennet-check"},
                                           OptionCase{PENNET_CHECK_BINARY, "--version", "pennet-check 2.0"}),
                         [](const auto& testCase) { return caseName(testCase.param); });

TEST(OptionsBesideOtherWords, AreHandedOnByPenrun) {
  testing_support::TempDir work;
  // printf repeats its format for each argument, so two words handed on separately print as two
  // bracketed groups.
  work.write("bat.loc", "printf '[%s]'\n");
  const ScriptedRun run = runScripted(work.path(), {PENRUN_BINARY, "--help", "reply.txt"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("[--help][reply.txt]"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pennet_e2e
