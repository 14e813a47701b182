// The installed editor wrapper through pipes: it signs a reply the user changed, leaves one the
// user abandoned as it was, checks before the editor runs that the signing can happen, and sets
// up the user's PENNET directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "console/dos_path.h"
#include "console/host.h"
#include "tests/e2e/finisher_e2e_support.h"

namespace pennet_e2e {
namespace {

using console::host::quoteForSystemShell;
using testing_support::Environment;
using testing_support::TempDir;

const std::string signature = "-- \nAlice\n";
const std::string stamp = bareStamp + "stamped\n";

const std::string appendWords = "printf 'my words\\n' >>\"$1\"\n";

class EditorWrapperTest : public ::testing::Test {
 protected:
  EditorWrapperTest() {
    home.write("PENNET.CFG", ";\n;\n;\nTEXT=stamped\n;\n");
    home.write("PENNET.001", signature);
    // PENNET, recording that it was started.
    writeScript(tools, "pennet",
                "touch \"" + tools.file("pennet-started").string() + "\"\nexec " + quoteForSystemShell(PENNET_BINARY) +
                    " \"$@\"\n");
  }

  // Runs the wrapper on `reply` in the mail directory with `editor` (a shell script body; "$1" is
  // the reply) as the user's editor and the keys as input. setsid: no terminal to ask questions on.
  ScriptedRun runWrapper(const std::string& editor, Environment environment = {}, const std::string& keys = "1",
                         const std::string& reply = "reply.txt") {
    writeScript(tools, "editor", editor);
    environment.merge(Environment{{"EDITOR", tools.file("editor").string()},
                                  {"PENNET_HOME", home.path().string()},
                                  {"PENNET", tools.file("pennet").string()}});
    return runScripted(mail.path(), {"setsid", "-w", PENNET_EDITOR_BINARY, reply}, keys, environment);
  }
  bool pennetStarted() const { return tools.exists("pennet-started"); }

  TempDir home, mail, tools;
};

// The real programs on a changed reply: the editor, then PENNET signing in its own directory.
TEST_F(EditorWrapperTest, ChangedReplyIsSignedByPennet) {
  mail.write("reply.txt", "> quoted\n");
  const ScriptedRun run = runWrapper(appendWords);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(mail.read("reply.txt"), "> quoted\nmy words\n" + signature + stamp);
  EXPECT_TRUE(pennetStarted());
}

// The editor runs on the reply first, then pennet from its own directory gets the reply's
// absolute path, whatever characters the reply's name holds.
TEST_F(EditorWrapperTest, PennetGetsTheReplysAbsolutePathFromItsOwnDirectory) {
  const std::string awkward = "it's $(touch ran) `x`.txt";
  mail.write(awkward, "");
  const ScriptedRun run = runWrapper(appendWords, {}, "1", awkward);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(mail.read(awkward), "my words\n" + signature + stamp);
  EXPECT_FALSE(mail.exists("ran"));
  EXPECT_FALSE(home.exists("ran"));
}

// Mail readers compare whole seconds: a reply written and signed within the second the wrapper
// started must not look unchanged, so its time ends in a later second.
TEST_F(EditorWrapperTest, SignedReplysTimeEndsInALaterSecondThanTheStart) {
  mail.write("reply.txt", "> quoted\n");
  const std::time_t before = std::time(nullptr);
  const ScriptedRun run = runWrapper(appendWords);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat status {};
  ASSERT_EQ(stat(mail.file("reply.txt").c_str(), &status), 0);
  EXPECT_GT(status.st_mtime, before);
}

// A failing PENNET leaves the reply as the editor left it; the wrapper still ends with success so
// that the mail reader keeps the user's words.
TEST_F(EditorWrapperTest, FailingPennetKeepsTheReplyAndEndsWithSuccess) {
  mail.write("reply.txt", "> quoted\n");
  const ScriptedRun run = runWrapper(appendWords, {}, "");  // no key: PENNET ends with error 62
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(mail.read("reply.txt"), "> quoted\nmy words\n");
  EXPECT_NE(run.err.find("the reply is kept"), std::string::npos) << run.err;
}

TEST_F(EditorWrapperTest, RandomSlotHoldsOneTaglineOfTheFile) {
  tools.write("taglines", "First tagline\n%\nSecond tagline,\ntwo lines\n%\n");
  const ScriptedRun run = runWrapper(appendWords, {{"PENNET_RANDOM", "z:" + tools.file("taglines").string()}}, "z");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string chosen = home.read("PENNET.00Z");
  EXPECT_TRUE(chosen == "First tagline\n" || chosen == "Second tagline,\ntwo lines\n") << chosen;
  EXPECT_EQ(mail.read("reply.txt"), "my words\n" + chosen + stamp);
}

TEST_F(EditorWrapperTest, RandomTaglineFileOfOneEntryALine) {
  tools.write("taglines", "\r\nOnly one\r\n\r\n");
  const ScriptedRun run = runWrapper(appendWords, {{"PENNET_RANDOM", "7:" + tools.file("taglines").string()}}, "7");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(mail.read("reply.txt"), "my words\nOnly one\n" + stamp);
}

// A stop from outside at any point leaves no file of the wrapper's own behind: neither beside the
// reply nor in the PENNET directory, whose random slot is replaced whole or not at all.
TEST_F(EditorWrapperTest, TermFromOutsideLeavesNoFileOfItsOwn) {
  tools.write("taglines", "one\ntwo\n");
  writeScript(tools, "stopping-pennet", "kill -TERM $PPID\nsleep 1\n");
  for (const bool duringPennet : {false, true}) {
    mail.write("reply.txt", "> quoted\n");
    Environment environment{{"PENNET_RANDOM", "Z:" + tools.file("taglines").string()}};
    if (duringPennet) environment["PENNET"] = tools.file("stopping-pennet").string();
    const ScriptedRun run = runWrapper(appendWords + (duringPennet ? "" : "kill -TERM $PPID\nsleep 1\n"), environment);
    EXPECT_NE(run.exitCode, 0) << duringPennet;
    EXPECT_EQ(mail.read("reply.txt"), "> quoted\nmy words\n") << duringPennet;
    for (const TempDir* directory : {&mail, &home}) {
      for (const auto& entry : std::filesystem::directory_iterator(directory->path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path() << " after a stop during "
                                                                 << (duringPennet ? "PENNET" : "the editor");
      }
    }
  }
}

// A tagline file that is no regular file of a bounded size is refused before the editor runs, at
// once: a device or a FIFO never blocks the wrapper, a huge file never fills the memory.
struct TaglineFileCase {
  const char* name;
  void (*make)(const std::string& path);
  std::string message;
};

void PrintTo(const TaglineFileCase& c, std::ostream* out) { *out << c.name; }

class EditorWrapperTaglineFile : public EditorWrapperTest, public ::testing::WithParamInterface<TaglineFileCase> {};

TEST_P(EditorWrapperTaglineFile, IsRefusedBeforeTheEditorRuns) {
  const TaglineFileCase& c = GetParam();
  mail.write("reply.txt", "> quoted\n");
  c.make(tools.file("taglines").string());
  const ScriptedRun run = runWrapper(appendWords, {{"PENNET_RANDOM", "Z:" + tools.file("taglines").string()}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(mail.read("reply.txt"), "> quoted\n");
  EXPECT_FALSE(pennetStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditorWrapperTaglineFile,
    ::testing::Values(
        TaglineFileCase{"Device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
                        "cannot read the tagline file"},
        TaglineFileCase{"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
                        "cannot read the tagline file"},
        TaglineFileCase{"OneGigabyte", [](const std::string& path) {
                          testing_support::writeFileBytes(path, "");
                          std::filesystem::resize_file(path, 1 << 30);
                        }, "is 1073741824 bytes, more than the 8388608 it may hold"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The mutt example of the README and of pennet-editor(1), one PENNET directory for an identity,
// run as mutt runs an editor setting: by /bin/sh, which is dash on Debian.
TEST_F(EditorWrapperTest, TheDocumentedSendHookWorksUnderDash) {
  const std::string readme = testing_support::readFileBytes(PENNET_SOURCE_DIR "/README.md");
  const std::string hook = "send-hook '~f @work\\.example$' 'set editor=\"";
  const std::size_t start = readme.find(hook);
  ASSERT_NE(start, std::string::npos);
  const std::string editor = readme.substr(start + hook.size(), readme.find('"', start + hook.size()) - start - hook.size());
  std::string manual = testing_support::readFileBytes(PENNET_SOURCE_DIR "/docs/pennet-editor.1");
  for (const auto& [escaped, plain] : {std::pair{"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}}) {
    for (std::size_t at; (at = manual.find(escaped)) != std::string::npos;) manual.replace(at, std::string(escaped).size(), plain);
  }
  EXPECT_NE(manual.find("'set editor=\"" + editor + "\"'"), std::string::npos) << "pennet-editor(1) shows another example";

  TempDir user;
  user.write(".pennet-work/PENNET.CFG", ";\n;\n;\n;\n;\n");
  user.write(".pennet-work/PENNET.001", "-- \nWork\n");
  mail.write("reply.txt", "> quoted\n");
  writeScript(tools, "editor", appendWords);
  const std::string wrapperDirectory = std::filesystem::path(PENNET_EDITOR_BINARY).parent_path().string();
  const ScriptedRun run = runScripted(mail.path(), {"setsid", "-w", "dash", "-c", editor + " reply.txt"}, "1",
                                      {{"HOME", user.path().string()}, {"EDITOR", tools.file("editor").string()},
                                       {"PATH", wrapperDirectory + ":/usr/bin:/bin"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(mail.read("reply.txt"), "> quoted\nmy words\n-- \nWork\n" + bareStamp + "\n");
}

// The set-up fills the user's PENNET directory from the examples and never replaces a file that
// is there, whatever the case of its name.
struct SetupCase {
  const char* name;
  Environment environment;  // "~" stands for the home directory
  std::string directory;    // where the files go, under the home directory
  std::vector<std::pair<std::string, std::string>> existing;  // files there before, under the home
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class EditorWrapperSetupTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(EditorWrapperSetupTest, CopiesTheExamplesWithoutReplacingAnything) {
  const SetupCase& c = GetParam();
  TempDir userHome;
  Environment environment{{"HOME", userHome.path().string()}};
  for (const auto& [name, value] : c.environment) {
    environment[name] = value.starts_with('~') ? userHome.path().string() + value.substr(1) : value;
  }
  for (const auto& [name, bytes] : c.existing) userHome.write(name, bytes);

  const auto run = testing_support::runProgram({.argv = {PENNET_EDITOR_BINARY, "--setup"}, .environment = environment});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string directory = c.directory + "/";
  for (const char* example : {"PENNET.001", "PENNET.00A", "pennet.lst", "pennet3.lst"}) {
    EXPECT_EQ(userHome.read(directory + example), testing_support::readFileBytes(std::string(EXAMPLES_DIR "/") + example));
  }
  for (const auto& [name, bytes] : c.existing) {
    EXPECT_EQ(userHome.read(name), bytes) << name;
    const std::filesystem::path existing = userHome.file(name);
    int sameName = 0;
    for (const auto& entry : std::filesystem::directory_iterator(existing.parent_path())) {
      sameName += console::equalIgnoringCase(entry.path().filename().string(), existing.filename().string());
    }
    EXPECT_EQ(sameName, 1) << "a second file beside " << name;
  }
  EXPECT_FALSE(userHome.exists(directory + "reply.txt"));
  EXPECT_NE(run.output.find(userHome.path().string() + "/" + c.directory), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PATH"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Homes, EditorWrapperSetupTest,
    ::testing::Values(
        SetupCase{"FreshHomeGetsTheConfigDirectory", {}, ".config/pennet", {}},
        SetupCase{"XdgConfigHome", {{"XDG_CONFIG_HOME", "~/xdg"}}, "xdg/pennet", {}},
        SetupCase{"PennetHome", {{"PENNET_HOME", "~/mine"}}, "mine", {}},
        SetupCase{"OlderDotPennetIsFilledUp", {}, ".pennet", {{".pennet/PENNET.CFG", "my own\n"}}},
        SetupCase{"FileOfAnotherCaseIsKept", {}, ".config/pennet",
                  {{".config/pennet/pennet.cfg", "mine\n"}, {".config/pennet/Bat.Loc", "my-editor\n"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(EditorWrapperSetup, BatLocNamesTheWrapperForPenrun) {
  TempDir userHome;
  const auto run = testing_support::runProgram(
      {.argv = {PENNET_EDITOR_BINARY, "--setup"}, .environment = {{"HOME", userHome.path().string()}}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(userHome.read(".config/pennet/bat.loc"), quoteForSystemShell(PENNET_EDITOR_BINARY) + "\n");
}

}  // namespace
}  // namespace pennet_e2e
