// The real penrun with a real shell: bat.loc names a script that records the arguments it gets,
// one per line after their count, so that every byte of every argument can be checked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/pty_session.h"
#include "harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* recorder = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > args.out\n";

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

class LauncherEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("rec.sh", recorder);
    fs::permissions(directory.file("rec.sh"), fs::perms::owner_all);
  }

  std::optional<std::string> recordedArguments() const {
    if (!directory.exists("args.out")) return std::nullopt;
    return directory.read("args.out");
  }
  // Runs penrun with standard input, output and error on pipes, so that none is a terminal.
  testing_support::ProgramResult run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{PENRUN_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing_support::runProgram(
        {.argv = argv, .workingDirectory = directory.path().string(), .environment = environment});
  }

  // What the recorder writes: the count, then each argument on its own line.
  static std::string recorded(const std::vector<std::string>& arguments) {
    std::string text = std::to_string(arguments.size()) + "\n";
    for (const auto& argument : arguments) text += argument + "\n";
    return text;
  }

  testing_support::TempDir directory;
  testing_support::Environment environment;
};

struct ArgumentsCase {
  const char* name;
  std::string locationFile;
  std::vector<std::string> arguments;
  std::vector<std::string> expectedArguments;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

// bat.loc naming the recorder with words of x's, so that the command with its trailing blank has
// exactly `length` characters; no word is longer than exec takes alone.
ArgumentsCase commandOfLength(const char* name, std::size_t length) {
  std::string line = "./rec.sh";
  std::vector<std::string> words;
  while (line.size() + 1 < length) {
    const std::size_t left = length - 1 - line.size() - 1;  // behind the next blank
    std::string word(left == 100 + 1 ? 50 : std::min<std::size_t>(left, 100), 'x');  // never a lone blank left
    line += " " + word;
    words.push_back(word);
  }
  return {name, line + "\n", {}, words};
}

class LauncherArguments : public LauncherEndToEnd, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(LauncherArguments, ReachTheCommandUnchanged) {
  const ArgumentsCase& c = GetParam();
  directory.write("bat.loc", c.locationFile);
  const testing_support::ProgramResult result = run(c.arguments);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(recordedArguments(), recorded(c.expectedArguments));
}

const std::vector<std::string> awkwardArguments{
    "my reply.txt", "it's", "say \"hi\"", "$HOME", "a;touch injected", "`id`", "lower case", "*", ""};

INSTANTIATE_TEST_SUITE_P(
    Runs, LauncherArguments,
    ::testing::Values(
        ArgumentsCase{"PlainArgument", "./rec.sh\r\n", {"reply.txt"}, {"reply.txt"}},
        ArgumentsCase{"NoArguments", "./rec.sh\r\n", {}, {}},
        ArgumentsCase{"ShellCharactersAndBlanks", "./rec.sh\r\n", awkwardArguments, awkwardArguments},
        ArgumentsCase{"EmptyFirstLineRunsTheArguments", "\r\n./other.sh\r\n", {"./rec.sh", "a b"}, {"a b"}},
        ArgumentsCase{"LineFeedLineEnds", "./rec.sh\nsecond line\n", {"x"}, {"x"}},
        ArgumentsCase{"FirstLineCarriesItsOwnArguments", "./rec.sh -n\r\n", {"reply.txt"}, {"-n", "reply.txt"}},
        commandOfLength("CommandOf125Characters", 125), commandOfLength("CommandOf2000Characters", 2000),
        commandOfLength("CommandOf140000Characters", 140000)),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LauncherEndToEnd, ShellCharactersInArgumentsAreNotRun) {
  directory.write("bat.loc", "./rec.sh\n");
  run(awkwardArguments);
  EXPECT_FALSE(directory.exists("injected"));
}

TEST_F(LauncherEndToEnd, EndsWithZeroWhenTheCommandFails) {
  directory.write("bat.loc", "exit 3\n");
  const testing_support::ProgramResult result = run({});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
}

struct FailureCase {
  const char* name;
  std::optional<std::string> locationFile;
  std::optional<std::string> comspec;
  std::string reportLine;
  std::string detail = {};  // the report's line that says why, where it has one
};

// More than exec takes on Linux, whatever the stack limit: at most 6 MiB of arguments.
const std::size_t pastExec = 7'000'000;

const std::vector<FailureCase> failureCases{
    {"MissingLocationFile", std::nullopt, std::nullopt, "File not found in module PENRUN   at address 0002:0001"},
    {"EmptyLocationFile", "", std::nullopt, "Input past end of file in module PENRUN   at address 0002:0003"},
    {"LocationFileStartingWithCtrlZ", "\x1a./rec.sh\n", std::nullopt,
     "Input past end of file in module PENRUN   at address 0002:0003"},
    {"CommandPastWhatExecTakes", "./rec.sh " + std::string(pastExec, 'x') + "\n", std::nullopt,
     "Illegal function call in module PENRUN   at address 0003:0001",
     "Command too long for the system's command interpreter: " + std::to_string(pastExec + 21) + " characters."},
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LauncherFailure : public LauncherEndToEnd, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void prepare() {
    const FailureCase& c = GetParam();
    if (c.locationFile) directory.write("bat.loc", *c.locationFile);
    if (c.comspec) environment["COMSPEC"] = *c.comspec;
  }
};

TEST_P(LauncherFailure, ReportsOnStandardErrorThroughPipes) {
  prepare();
  const testing_support::ProgramResult result = run({"reply.txt"});
  EXPECT_EQ(result.status, 255);
  const std::string detail = GetParam().detail;
  EXPECT_EQ(withoutCarriageReturns(result.errors), "\n" + GetParam().reportLine + "\n" + (detail.empty() ? "" : detail + "\n"));
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(directory.exists("args.out"));
}

TEST_P(LauncherFailure, ReportsOnTheTerminalAndWaitsForAKey) {
  prepare();
  testing_support::PtySession session(
      {.argv = {PENRUN_BINARY, "reply.txt"}, .workingDirectory = directory.path().string(), .environment = environment});
  ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system", 10s)) << session.screenText();
  EXPECT_NE(session.screenText().find(GetParam().reportLine + "\n" + GetParam().detail), std::string::npos)
      << session.screenText();
  EXPECT_FALSE(session.exitStatus().has_value());
  EXPECT_EQ(testing_support::pressKeyUntilExit(session), 255);
  EXPECT_FALSE(directory.exists("args.out"));
}

INSTANTIATE_TEST_SUITE_P(Failures, LauncherFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A mail reader that can start only a program as its editor starts penrun with the reply's path;
// bat.loc names the user's editor script, which must get that path and edit that file.
TEST_F(LauncherEndToEnd, MailReaderStartsTheEditorScriptOnTheReply) {
  directory.write("edit.sh", "#!/bin/sh\nprintf 'Edited by me\\n' >> \"$1\"\n");
  fs::permissions(directory.file("edit.sh"), fs::perms::owner_all);
  directory.write("bat.loc", directory.file("edit.sh").string() + "\r\n");
  directory.write("Mail Box/Reply 1.txt", "Dear Bob,\n");

  const std::string reader = "\"$1\" \"$2\"; echo \"reader back: $?\"";
  testing_support::PtySession session(
      {.argv = {"/bin/sh", "-c", reader, "reader", PENRUN_BINARY, directory.file("Mail Box/Reply 1.txt").string()},
       .workingDirectory = directory.path().string(),
       .environment = environment});
  EXPECT_EQ(session.waitForExit(10s), 0);
  EXPECT_NE(session.screenText().find("reader back: 0"), std::string::npos) << session.screenText();
  EXPECT_EQ(directory.read("Mail Box/Reply 1.txt"), "Dear Bob,\nEdited by me\n");
}

}  // namespace
