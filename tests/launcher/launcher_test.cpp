// The launcher against the in-memory console and host, with bat.loc as a real file.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/screen_text.h"
#include "console/program.h"
#include "console/system.h"
#include "harness/temp_dir.h"
#include "tests/support/host_only.h"

namespace {

using Argv = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// GoogleTest builds a new fixture object for each test, so directory, terminal and platform start
// fresh and nothing a test sets carries over. A test first prepares files, environment and
// outcome, then calls runLauncher, and afterwards reads what the terminal and the platform
// recorded.
class LauncherTest : public ::testing::Test {
 protected:
  // Only the current directory's name is handed to the in-memory platform; the folder itself is
  // real. That makes a bat.loc written through writeFile the one in the launcher's current
  // directory.
  void SetUp() override { platform.cwd = directory.path().string(); }

  void writeFile(const std::string& name, const std::string& bytes) { directory.write(name, bytes); }
  // The launcher goes through console::runProgram, so the result is the whole program's exit code:
  // 0 after a normal run, 255 after a reported error. The name given here is the one the tests
  // expect in "in module PENRUN".
  int runLauncher(std::vector<std::string> arguments = {}) {
    platform.args = std::move(arguments);
    return console::runProgram("PENRUN", terminal, platform, launcher::run);
  }
  // The command the interpreter was given, from `/bin/sh -c command`.
  std::string commandRun() const {
    // Both sizes are checked before indexing. No child, several children or an argument list of
    // another length gives the marker text, which then fails the caller's comparison with a
    // readable value.
    if (platform.children.size() != 1 || platform.children[0].size() != 3) return "<no single command>";
    return platform.children[0][2];
  }

  testing_support::TempDir directory;
  console::MemoryTerminal terminal;
  console::MemoryPlatform platform;
};

struct CommandCase {
  const char* name;
  std::string locationFile;
  std::vector<std::string> arguments;
  // One blank always follows the location line, even without arguments, so "edit.sh" alone is
  // expected as "edit.sh ".
  std::string expected;  // the command, each argument quoted for the shell
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

// LauncherTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LauncherCommandTest : public LauncherTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(LauncherCommandTest, RunsFirstLineBlankAndQuotedArguments) {
  POSIX_HOST_ONLY();
  const CommandCase& c = GetParam();
  writeFile("bat.loc", c.locationFile);
  EXPECT_EQ(runLauncher(c.arguments), 0);

  EXPECT_EQ(commandRun(), c.expected);
  // The full argument list is compared as well, since commandRun looks only at the third element
  // and would not notice another interpreter or option.
  EXPECT_EQ(platform.children[0], (Argv{"/bin/sh", "-c", c.expected}));
  EXPECT_EQ(terminal.report(), "");
}

// Each argument stands in single quotes, and a quote inside one closes the quoting, is escaped and
// reopens it: it's becomes 'it'\''s'. The location line itself is passed on unquoted and
// untrimmed, so "  edit.sh  " plus the joining blank ends in three blanks. The case with a zero
// byte gives the length 10 explicitly, because a string made from the bare literal would stop
// after "ed". The last argument turns each case's name into the test's name, so names must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Commands, LauncherCommandTest,
    ::testing::Values(
        CommandCase{"PlainArgument", "/usr/local/bin/edit.sh\r\n", {"reply.txt"}, "/usr/local/bin/edit.sh 'reply.txt'"},
        CommandCase{"NoArguments", "edit.sh\r\n", {}, "edit.sh "},
        CommandCase{"SeveralArgumentsWithShellCharacters", "edit.sh\r\n",
                    {"my reply.txt", "it's", "$HOME;rm -rf x", "\"q\""},
                    "edit.sh 'my reply.txt' 'it'\\''s' '$HOME;rm -rf x' '\"q\"'"},
        CommandCase{"EmptyFirstLineRunsTheArguments", "\r\nignored\r\n", {"reply.txt"}, " 'reply.txt'"},
        CommandCase{"OnlyTheFirstLineIsUsed", "first\r\nsecond\r\n", {"a"}, "first 'a'"},
        CommandCase{"LineFeedEndsTheLine", "first\nsecond\n", {"a"}, "first 'a'"},
        CommandCase{"LoneCarriageReturnEndsTheLine", "first\rsecond", {}, "first "},
        CommandCase{"LastLineWithoutLineEnd", "edit.sh", {"a"}, "edit.sh 'a'"},
        CommandCase{"NulBytesAreDropped", std::string("ed\0it.sh\r\n", 10), {}, "edit.sh "},
        CommandCase{"CtrlZEndsTheText", "edit.sh\x1a" "garbage\r\n", {}, "edit.sh "},
        CommandCase{"BlanksOfTheLineAreKept", "  edit.sh  \r\n", {}, "  edit.sh   "}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LauncherTest, FindsTheLocationFileWhateverTheCaseOfItsName) {
  POSIX_HOST_ONLY();
  writeFile("BAT.LOC", "edit.sh\n");
  EXPECT_EQ(runLauncher({"x"}), 0);
  EXPECT_EQ(commandRun(), "edit.sh 'x'");
}

// Without a PENNET directory, bat.loc is the current directory's: one that is a folder is opened
// there and refused as such, never looked for anywhere else.
TEST_F(LauncherTest, WithoutAPennetDirectoryTheLocationFileIsTheCurrentDirectorys) {
  POSIX_HOST_ONLY();
  std::filesystem::create_directory(directory.file("bat.loc"));
  EXPECT_EQ(runLauncher(), 255);
  EXPECT_TRUE(contains(terminal.report(), "Path/File access error in module PENRUN")) << terminal.report();
  EXPECT_TRUE(platform.children.empty());
}

TEST_F(LauncherTest, RunsTheCommandInShWhateverTheUsersShell) {
  POSIX_HOST_ONLY();
  writeFile("bat.loc", "edit.sh\n");
  // Both variables name other shells, so a launcher that followed either one would show a
  // different first element in the recorded child.
  platform.environment["COMSPEC"] = "/usr/bin/tcsh";
  platform.environment["SHELL"] = "/usr/bin/fish";
  runLauncher();
  EXPECT_EQ(platform.children, std::vector<Argv>{(Argv{"/bin/sh", "-c", "edit.sh "})});
}

// The 124 characters of DOS bind no more: a set-up in deep folders runs its command whole.
TEST_F(LauncherTest, ALongCommandRunsWhole) {
  POSIX_HOST_ONLY();
  // This path has 152 characters and the reply's path 131, so each alone is past 124 and a cut
  // anywhere near that limit would show.
  const std::string wrapper = "/home/someone/src/a folder with blanks/pennet/build/" + std::string(100, 'w');
  // The launcher quotes the arguments but not the location line, so a program path with blanks has
  // to be quoted in bat.loc itself.
  writeFile("bat.loc", console::host::quoteForSystemShell(wrapper) + "\n");
  const std::string reply = "/home/someone/.cache/multimail/" + std::string(100, 'r');
  EXPECT_EQ(runLauncher({reply}), 0);
  EXPECT_EQ(commandRun(), console::host::quoteForSystemShell(wrapper) + " " + console::host::quoteForSystemShell(reply));
}

TEST_F(LauncherTest, ClearsTheScreenSoTheCommandStartsAtTheTopLeft) {
  writeFile("bat.loc", "edit.sh\n");
  // The cursor starts away from the corner, so row 1 and column 1 at the end can only come from
  // the run.
  terminal.setCursorAtStart(10, 5);
  EXPECT_EQ(runLauncher(), 0);
  EXPECT_TRUE(terminal.finished());
  EXPECT_EQ(terminal.childReleases(), 1);
  EXPECT_EQ(console::screenText(terminal.shown()), "");
  EXPECT_EQ(terminal.shown().row(), 1);
  EXPECT_EQ(terminal.shown().column(), 1);
}

struct FailureCase {
  const char* name;
  // None and an empty text are different cases: without the file the report is "File not found",
  // with an empty file "Input past end of file".
  std::optional<std::string> locationFile;  // none: no bat.loc at all
  std::vector<std::string> arguments;
  console::ChildOutcome childOutcome;
  std::string message;
  // Separates failures while reading bat.loc, where no child may be recorded, from failures of the
  // start itself, where the attempt is still recorded once.
  bool commandTried;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LauncherFailureTest : public LauncherTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LauncherFailureTest, EndsWithTheReportAndExitCode255) {
  const FailureCase& c = GetParam();
  if (c.locationFile) writeFile("bat.loc", *c.locationFile);
  platform.childOutcome = c.childOutcome;
  EXPECT_EQ(runLauncher(c.arguments), 255);
  // The comparison stops right before the address, so the tests do not depend on its value.
  EXPECT_TRUE(contains(terminal.report(), c.message + " in module PENRUN   at address ")) << terminal.report();
  EXPECT_EQ(platform.children.size(), c.commandTried ? 1u : 0u);
}

// The literal after Ctrl-Z is split because a hex escape takes every hex digit that follows: in
// "\x1aedit.sh" the "ed" would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Failures, LauncherFailureTest,
    ::testing::Values(
        FailureCase{"MissingLocationFile", std::nullopt, {"a"}, console::ChildOutcome::succeeded, "File not found", false},
        FailureCase{"EmptyLocationFile", "", {}, console::ChildOutcome::succeeded, "Input past end of file", false},
        FailureCase{"LocationFileStartingWithCtrlZ", "\x1a" "edit.sh\n", {}, console::ChildOutcome::succeeded,
                    "Input past end of file", false},
        FailureCase{"CommandPastWhatTheHostTakes", "edit.sh\n", {}, console::ChildOutcome::commandTooLong,
                    "Illegal function call", true},
        FailureCase{"InterpreterCannotStart", "edit.sh\n", {}, console::ChildOutcome::cannotStart,
                    "Illegal function call", true},
        FailureCase{"NoMemoryForTheInterpreter", "edit.sh\n", {}, console::ChildOutcome::outOfMemory,
                    "Out of memory", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where bat.loc is looked for: the current directory first, then the user's PENNET directory
// (PENNET_HOME, else ${XDG_CONFIG_HOME:-~/.config}/pennet, else ~/.pennet).
struct SearchCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "~" stands for the test's home directory
  std::vector<std::string> locationFiles;          // under the home directory; "." is the current one
  std::string expectedCommand;                     // the first line that ran; empty: error 53
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class LauncherSearchTest : public LauncherTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(LauncherSearchTest, FindsTheLocationFile) {
  POSIX_HOST_ONLY();
  const SearchCase& c = GetParam();
  testing_support::TempDir home;
  // Only a leading "~" is replaced, so "~/own" becomes the home path plus "/own", while "." stays
  // as it is and remains relative.
  auto homePath = [&](const std::string& text) {
    return text.starts_with('~') ? home.path().string() + text.substr(1) : text;
  };
  for (const auto& [name, value] : c.environment) platform.environment[name] = homePath(value);
  // These folders exist in every case, with or without a bat.loc, so a case can show what happens
  // when a folder is there but the file is not.
  for (const char* place : {".config/pennet", ".pennet", "own", "xdg/pennet"}) {
    std::filesystem::create_directories(home.file(place));
  }
  for (const std::string& place : c.locationFiles) {
    if (place == ".") {
      writeFile("bat.loc", "current.sh\n");
    } else {
      // Each file's command carries its place, so the command that ran tells which file was read:
      // "own" holds "own.sh". The upper-case name also makes the search ignore case in these
      // folders.
      home.write(place + "/BAT.LOC", place + ".sh\n");
    }
  }
  if (c.expectedCommand.empty()) {
    EXPECT_EQ(runLauncher(), 255);
    EXPECT_TRUE(contains(terminal.report(), "File not found in module PENRUN")) << terminal.report();
    EXPECT_TRUE(platform.children.empty());
  } else {
    EXPECT_EQ(runLauncher(), 0) << terminal.report();
    EXPECT_EQ(commandRun(), c.expectedCommand + " ");
  }
}

// Most cases put a file in a later place too, to show that the earlier one wins. In
// PennetHomeWithout, PENNET_HOME names a folder without the file and the search ends with "File
// not found", although .config/pennet has one: a set PENNET_HOME replaces the other places. In
// OlderDotPennet, XDG_CONFIG_HOME points to a folder that is never made, so .pennet is used.
INSTANTIATE_TEST_SUITE_P(
    Places, LauncherSearchTest,
    ::testing::Values(
        SearchCase{"CurrentDirectoryComesFirst", {{"PENNET_HOME", "~/own"}}, {".", "own"}, "current.sh"},
        SearchCase{"PennetHome", {{"HOME", "~"}, {"PENNET_HOME", "~/own"}}, {"own", ".config/pennet"}, "own.sh"},
        SearchCase{"PennetHomeRelativeToTheCurrentDirectory", {{"PENNET_HOME", "."}}, {"."}, "current.sh"},
        SearchCase{"ConfigDirectory", {{"HOME", "~"}}, {".config/pennet", ".pennet"}, ".config/pennet.sh"},
        // The user's directory is the one the host spells, never a twin of a folder on its way.
        SearchCase{"ConfigDirectoryBesideACaseTwin", {{"HOME", "~"}}, {".Config/pennet", ".config/pennet"},
                   ".config/pennet.sh"},
        SearchCase{"XdgConfigHome", {{"HOME", "~"}, {"XDG_CONFIG_HOME", "~/xdg"}}, {"xdg/pennet"}, "xdg/pennet.sh"},
        SearchCase{"OlderDotPennet", {{"HOME", "~"}, {"XDG_CONFIG_HOME", "~/none"}}, {".pennet"}, ".pennet.sh"},
        SearchCase{"NeitherPlace", {{"HOME", "~"}}, {}, ""},
        SearchCase{"PennetHomeWithout", {{"HOME", "~"}, {"PENNET_HOME", "~/own"}}, {".config/pennet"}, ""},
        SearchCase{"NoHome", {}, {}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
