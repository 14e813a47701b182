// The real penrun with a real shell: bat.loc names a script that records the arguments it gets,
// one per line after their count, so that every byte of every argument can be checked.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* recorder = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > args.out\n";

struct PipeRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs penrun in the directory with standard input from /dev/null and standard output and error
// into files, so that neither is a terminal.
PipeRun runThroughPipes(const testing_support::TempDir& directory, const std::vector<std::string>& arguments,
                        const testing_support::Environment& environment) {
  std::vector<std::string> argv{PENRUN_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const testing_support::ExecImage image(argv, environment, directory.path().string());
  const fs::path outPath = directory.file(".stdout"), errPath = directory.file(".stderr");
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int error = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input, 0);
    dup2(output, 1);
    dup2(error, 2);
    image.execInChild();
  }
  close(input);
  close(output);
  close(error);
  PipeRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.exitCode = testing_support::decodeWaitStatus(status);
  run.out = testing_support::readFileBytes(outPath);
  run.err = testing_support::readFileBytes(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The report drops keys typed before it asks for one, so a key is pressed again until the program
// has taken one and ended.
std::optional<int> pressKeyUntilExit(testing_support::PtySession& session) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    session.send("x");
    if (auto status = session.waitForExit(200ms)) return status;
  }
  return std::nullopt;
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
  PipeRun run(const std::vector<std::string>& arguments) { return runThroughPipes(directory, arguments, environment); }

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

class LauncherArguments : public LauncherEndToEnd, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(LauncherArguments, ReachTheCommandUnchanged) {
  const ArgumentsCase& c = GetParam();
  directory.write("bat.loc", c.locationFile);
  const PipeRun result = run(c.arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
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
        ArgumentsCase{"CommandOf124Characters", "./rec.sh " + std::string(114, 'x') + "\n", {},
                      {std::string(114, 'x')}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LauncherEndToEnd, ShellCharactersInArgumentsAreNotRun) {
  directory.write("bat.loc", "./rec.sh\n");
  run(awkwardArguments);
  EXPECT_FALSE(directory.exists("injected"));
}

TEST_F(LauncherEndToEnd, EndsWithZeroWhenTheCommandFails) {
  directory.write("bat.loc", "exit 3\n");
  const PipeRun result = run({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

struct FailureCase {
  const char* name;
  std::optional<std::string> locationFile;
  std::optional<std::string> comspec;
  std::string reportLine;
};

const std::vector<FailureCase> failureCases{
    {"MissingLocationFile", std::nullopt, std::nullopt, "File not found in module PENRUN   at address 0002:0001"},
    {"EmptyLocationFile", "", std::nullopt, "Input past end of file in module PENRUN   at address 0002:0003"},
    {"LocationFileStartingWithCtrlZ", "\x1a./rec.sh\n", std::nullopt,
     "Input past end of file in module PENRUN   at address 0002:0003"},
    {"CommandOf125Characters", "./rec.sh " + std::string(115, 'x') + "\n", std::nullopt,
     "Illegal function call in module PENRUN   at address 0003:0001"},
    {"InterpreterMissing", "./rec.sh\n", "/nonexistent/shell",
     "Illegal function call in module PENRUN   at address 0003:0001"},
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
  const PipeRun result = run({"reply.txt"});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(withoutCarriageReturns(result.err), "\n" + GetParam().reportLine + "\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(directory.exists("args.out"));
}

TEST_P(LauncherFailure, ReportsOnTheTerminalAndWaitsForAKey) {
  prepare();
  testing_support::PtySession session(
      {.argv = {PENRUN_BINARY, "reply.txt"}, .workingDirectory = directory.path().string(), .environment = environment});
  ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system", 10s)) << session.screenText();
  EXPECT_NE(session.screenText().find(GetParam().reportLine), std::string::npos) << session.screenText();
  EXPECT_FALSE(session.exitStatus().has_value());
  EXPECT_EQ(pressKeyUntilExit(session), 255);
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
