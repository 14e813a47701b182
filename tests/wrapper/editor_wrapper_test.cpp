// The editor wrapper's roads, the same on every host: which replies it signs, what it refuses
// before the editor runs, the random tagline slot and the set-up. The editor and PENNET are
// stand-ins that act on the real files of a temporary directory.
#include "wrapper/editor_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "harness/temp_dir.h"

namespace editor_wrapper {
namespace {

using testing_support::TempDir;

const std::string signedMark = "SIGNED\n";
// A line of the form that marks a reply as signed before, unlike signedMark.
const std::string stamp = "*Pennet 2.0 * 12-24-2026\n";

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// on return. A missing file is created, which the new reply's case needs, and binary mode keeps \n
// a single byte on Windows.
void append(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary | std::ios::app) << bytes; }

// The children and the terminal, as a test scripts them.
class ScriptedHost : public Host {
 public:
  // What the user does in the editor with the reply; the editor's exit status.
  std::function<int(const std::string& reply)> edit = [](const std::string&) { return 0; };
  bool pennetThere = true;
  std::optional<int> pennetStatus = 0;  // none: PENNET cannot start
  std::optional<std::string> answer;    // none: no terminal
  // One entry for each run: the editor's setting, unsplit, followed by the arguments.
  std::vector<std::vector<std::string>> editorRuns;
  // One entry for each attempt to run PENNET, so its size tells how often that happened, failed
  // starts included.
  std::vector<std::string> pennetDirectories;
  std::string output, errors;
  std::string workingDirectory;  // where the editor finds a reply named without a directory

  std::optional<int> runEditor(const std::string& editor, const std::vector<std::string>& arguments) override {
    std::vector<std::string> run{editor};
    run.insert(run.end(), arguments.begin(), arguments.end());
    editorRuns.push_back(run);
    // The wrapper passes the reply's path as it was given, so a relative name is joined to the
    // working directory before the scripted edit touches the file. The reply has to be the last
    // argument.
    return edit(console::host::joinHostPath(workingDirectory, arguments.back()));
  }
  // The directory is noted before the outcome is decided, so a PENNET that cannot start still
  // counts as tried. An empty status does not equal 0, so only a status of 0 adds the mark.
  std::optional<int> runPennet(const std::string& /*pennet*/, const std::string& reply, const std::string& directory) override {
    pennetDirectories.push_back(directory);
    if (pennetStatus == 0) append(reply, signedMark);
    return pennetStatus;
  }
  bool pennetFound(const std::string& /*pennet*/, const std::string& /*searchPath*/) override { return pennetThere; }
  // The one scripted answer serves whatever is asked; an empty one plays the host without a
  // terminal.
  std::optional<std::string> ask(std::string_view /*question*/) override { return answer; }
  // The two streams are kept apart, so a test can tell a message that went to the wrong one.
  void say(console::host::Stream stream, std::string_view text) override {
    (stream == console::host::Stream::output ? output : errors) += text;
  }
};

// Runs the real wrapper logic on three temporary directories: home is the PENNET directory, mail
// the current directory that holds the reply, and bin the place of the installed program. Each
// test gets fresh ones, along with a fresh host and environment.
class EditorWrapperTest : public ::testing::Test {
 protected:
  EditorWrapperTest() {
    // The platform and the scripted editor must share one directory; otherwise the wrapper would
    // inspect one reply and the editor change another.
    platform.cwd = host.workingDirectory = mail.path().string();
    // Replaces the whole environment. The editor's setting holds a blank and an option on purpose,
    // so that a test can see it reach the host as one string.
    platform.environment = {{"PENNET_HOME", home.path().string()}, {"EDITOR", "my-editor -x"}};
    installation = {bin.file("pennet-editor").string(), bin.path().string(), "../share/pennet/examples", "2.0.0"};
  }

  // Replaces the arguments of an earlier run. The -o belongs to the editor and is expected to be
  // passed on ahead of the reply.
  int runOn(const std::string& reply) {
    platform.args = {"-o", reply};
    return run(host, platform, installation);
  }
  std::string reply() const { return mail.file("reply.txt").string(); }

  TempDir home, mail, bin;
  console::MemoryPlatform platform;
  Installation installation;
  ScriptedHost host;
};

// What the user does in the editor.
int appendWords(const std::string& reply) {
  append(reply, "my words\n");
  return 0;
}
// appendWords returns 0, so the status is 3, with the reply changed all the same. It shows that a
// failing editor prevents signing even when there are new words.
int appendWordsAndFail(const std::string& reply) { return appendWords(reply) + 3; }
int leaveIt(const std::string&) { return 0; }
// Makes a new file with the old bytes. A check of the file's time or identity would call it
// changed; only a comparison of the contents finds that nothing was written.
int rewriteTheSame(const std::string& reply) {
  const std::string bytes = testing_support::readFileBytes(reply);
  std::filesystem::remove(reply);
  testing_support::writeFileBytes(reply, bytes);
  return 0;
}
int removeIt(const std::string& reply) {
  std::filesystem::remove(reply);
  return 0;
}
// Puts the mark right behind the word, whose length is 6: in "> quoted\n" it is found at 2, and
// the ! goes in at 8. The change lies above the signature, so the stamp keeps its place at the
// end. The reply must contain the word.
int addAMark(const std::string& reply) {
  std::string bytes = testing_support::readFileBytes(reply);
  bytes.insert(bytes.find("quoted") + 6, "!");
  testing_support::writeFileBytes(reply, bytes);
  return 0;
}

// One road through the wrapper: what is there beforehand, what the editor, the user and PENNET do,
// and what must be left. The rows are filled by position, so a new field in the middle shifts the
// values behind it.
struct RoadCase {
  const char* name;
  std::optional<std::string> replyBefore;  // none: no reply file before the editor runs
  int (*edit)(const std::string& reply);
  std::map<std::string, std::string> environment;
  std::optional<std::string> answer;       // to "Sign it again?"
  std::optional<int> pennetStatus;
  std::optional<std::string> replyAfter;   // none: still no reply file
  int exitCode;
  // Whether a run was attempted, not whether it succeeded: it is true for a PENNET that cannot
  // start.
  bool pennetRan;
  std::string errorLine;                   // a text the errors hold, "" for none at all
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. A failing case is then shown by its name rather than as raw bytes.
void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }

class EditorWrapperRoad : public EditorWrapperTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(EditorWrapperRoad, SignsOnlyWhatTheUserChanged) {
  const RoadCase& c = GetParam();
  // With no text the file is never written, so the wrapper starts from a reply that does not
  // exist.
  if (c.replyBefore) mail.write("reply.txt", *c.replyBefore);
  host.edit = c.edit;
  host.answer = c.answer;
  host.pennetStatus = c.pennetStatus;
  // insert leaves keys that are already there alone: a row can add a setting, but cannot replace
  // PENNET_HOME or EDITOR.
  platform.environment.insert(c.environment.begin(), c.environment.end());
  EXPECT_EQ(runOn("reply.txt"), c.exitCode);
  // Comparing optionals keeps a missing reply apart from an empty one.
  EXPECT_EQ(mail.exists("reply.txt") ? std::optional(mail.read("reply.txt")) : std::nullopt, c.replyAfter);
  // One comparison covers both how often PENNET ran and the directory it was given: exactly one
  // entry, or none.
  EXPECT_EQ(host.pennetDirectories, c.pennetRan ? std::vector<std::string>{home.path().string()} : std::vector<std::string>{});
  // The editor's setting is split by the host; the wrapper's arguments follow it, the reply's
  // path as given.
  EXPECT_EQ(host.editorRuns, (std::vector<std::vector<std::string>>{{"my-editor -x", "-o", "reply.txt"}}));
  // A row without an error text demands silence, so an unexpected message fails the case too.
  if (c.errorLine.empty()) {
    EXPECT_EQ(host.errors, "");
  } else {
    EXPECT_NE(host.errors.find(c.errorLine), std::string::npos) << host.errors;
  }
}

const std::string quoted = "> quoted\n";
// The signed reply reads "> quoted", "-- ", "Alice" and the stamp line. Namespace variables in one
// source file are initialized from the top down, so this must stay below quoted and stamp.
const std::string signedBefore = quoted + "-- \nAlice\n" + stamp;
const std::string handOff = "the editor returned at once and left the reply unchanged";

// An editor's failure becomes the exit code, 3 in its row, but PENNET's does not: with status 255
// or no start at all the wrapper still ends with 0 and the user's words are kept. The function at
// the end turns each row's name into part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Roads, EditorWrapperRoad,
    ::testing::Values(
        RoadCase{"ChangedReplyIsSigned", quoted, appendWords, {}, {}, 0, quoted + "my words\n" + signedMark, 0, true, ""},
        RoadCase{"NewReplyIsSigned", std::nullopt, appendWords, {}, {}, 0, "my words\n" + signedMark, 0, true, ""},
        RoadCase{"FailingEditorPassesItsStatusAndTheReplyStays", quoted, appendWordsAndFail, {}, {}, 0, quoted + "my words\n", 3,
                 false, ""},
        RoadCase{"UnchangedReplyIsLeftAndTheQuickEditorNamed", quoted, leaveIt, {}, {}, 0, quoted, 0, false, handOff},
        RoadCase{"RewrittenButUnchangedReplyIsLeft", quoted, rewriteTheSame, {}, {}, 0, quoted, 0, false, handOff},
        RoadCase{"AbsentReplyStaysAbsent", std::nullopt, leaveIt, {}, {}, 0, std::nullopt, 0, false, handOff},
        RoadCase{"ReplyRemovedByTheEditorStaysAbsent", quoted, removeIt, {}, {}, 0, std::nullopt, 0, false, handOff},
        RoadCase{"UnchangedReplyIsSignedWhenTheSettingAsks", quoted, leaveIt, {{"PENNET_SIGN_UNCHANGED", "1"}}, {}, 0,
                 quoted + signedMark, 0, true, ""},
        RoadCase{"EmptySettingAsksNothing", quoted, leaveIt, {{"PENNET_SIGN_UNCHANGED", ""}}, {}, 0, quoted, 0, false, handOff},
        RoadCase{"SignedReplyIsNotSignedAgainWithoutATerminal", signedBefore, addAMark, {}, std::nullopt, 0,
                 "> quoted!\n-- \nAlice\n" + stamp, 0, false, ""},
        RoadCase{"SignedReplyIsNotSignedAgainAfterNo", signedBefore, addAMark, {}, "n", 0, "> quoted!\n-- \nAlice\n" + stamp, 0,
                 false, ""},
        RoadCase{"SignedReplyIsSignedAgainAfterYes", signedBefore, addAMark, {}, "y", 0,
                 "> quoted!\n-- \nAlice\n" + stamp + signedMark, 0, true, ""},
        RoadCase{"TearLineBelowTheStampStillMeansSigned", signedBefore + " \n--- Reader 1.0\n", addAMark, {}, std::nullopt, 0,
                 "> quoted!\n-- \nAlice\n" + stamp + " \n--- Reader 1.0\n", 0, false, ""},
        RoadCase{"FailingPennetKeepsTheReplyAndEndsWithSuccess", quoted, appendWords, {}, {}, 255, quoted + "my words\n", 0, true,
                 "ended with status 255; the reply is kept as it stands"},
        RoadCase{"PennetThatCannotStartKeepsTheReply", quoted, appendWords, {}, {}, std::nullopt, quoted + "my words\n", 0, true,
                 "the reply is kept unsigned"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What would stop the signing is said before the user writes a word: the editor never runs.
struct RefusalCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "@" stands for the mail directory
  // Passed as it would stand on the command line; it need not name an existing file, as the name
  // with quotation marks shows.
  std::string reply;
  bool pennetThere;
  // Only a part of the error text, so the wording around it may change.
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class EditorWrapperRefusal : public EditorWrapperTest, public ::testing::WithParamInterface<RefusalCase> {};

// Every row finds the same files in the mail directory, whether it uses them or not, so the rows
// differ only in their settings, the reply's name and whether PENNET is found.
TEST_P(EditorWrapperRefusal, SaysWhyBeforeTheEditorRuns) {
  const RefusalCase& c = GetParam();
  mail.write("reply.txt", quoted);
  mail.write("taglines", "one\n");
  mail.write("sparse", "");
  // Grows the empty file to one byte above the limit, the smallest size that must be refused,
  // without writing all those bytes out.
  std::filesystem::resize_file(mail.file("sparse"), largestTaglineFile + 1);
  std::filesystem::create_directory(mail.file("folder"));
  // The pair is copied because the row is const and the value may be changed below.
  for (auto [name, value] : c.environment) {
    if (value.find('@') != std::string::npos) value.replace(value.find('@'), 1, mail.path().string());
    // Assignment, unlike insert, replaces a setting made by the fixture. The row with the missing
    // PENNET directory needs that, since PENNET_HOME is already set.
    platform.environment[name] = value;
  }
  host.pennetThere = c.pennetThere;
  EXPECT_EQ(runOn(c.reply), 1);
  // Searching backwards from position 0 can match only there, so this checks that the errors start
  // with the program's name.
  EXPECT_EQ(host.errors.rfind("pennet-editor: ", 0), 0u) << host.errors;
  EXPECT_NE(host.errors.find(c.message), std::string::npos) << host.errors;
  // Together with the unchanged reply below, this shows that the refusal came before any work was
  // done or could be lost.
  EXPECT_TRUE(host.editorRuns.empty());
  EXPECT_EQ(mail.read("reply.txt"), quoted);
}

// The @ in a value becomes the mail directory, so "Z:@/sparse" gives key Z the oversized file made
// by the test, and "Z:@/none" a file that is not there.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EditorWrapperRefusal,
    ::testing::Values(
        RefusalCase{"PennetNotFound", {}, "reply.txt", false, "cannot start"},
        RefusalCase{"NoPennetDirectory", {{"PENNET_HOME", "@/missing"}}, "reply.txt", true, "run 'pennet-editor --setup' first"},
        RefusalCase{"ReplyPathThatPennetRefuses", {}, "say \"hi\".txt", true, "(Bad file name, error 64)"},
        RefusalCase{"RandomSlotWithoutKey", {{"PENNET_RANDOM", "taglines"}}, "reply.txt", true, "PENNET_RANDOM must be KEY:FILE"},
        RefusalCase{"RandomSlotThatIsNoKey", {{"PENNET_RANDOM", "0:@/taglines"}}, "reply.txt", true, "PENNET_RANDOM must be KEY:FILE"},
        RefusalCase{"RandomFileMissing", {{"PENNET_RANDOM", "Z:@/none"}}, "reply.txt", true, "cannot read the tagline file"},
        RefusalCase{"RandomFileThatIsAFolder", {{"PENNET_RANDOM", "Z:@/folder"}}, "reply.txt", true, "cannot read the tagline file"},
        RefusalCase{"RandomFileTooLarge", {{"PENNET_RANDOM", "Z:@/sparse"}}, "reply.txt", true, "bytes, more than the 8388608"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The slot is filled with one entry before PENNET signs, and no file of the filling is left.
TEST_F(EditorWrapperTest, RandomSlotHoldsOneEntryAndNothingElseIsLeft) {
  // The second entry has two lines, so a choice that took single lines instead of whole entries
  // would be noticed.
  mail.write("taglines", "%\nFirst tagline\n%\nSecond tagline,\ntwo lines\n%\n");
  home.write("PENNET.00Z", "before\n");
  // The key is given as a small z, yet the slot to be filled is PENNET.00Z with a capital.
  platform.environment["PENNET_RANDOM"] = "z:" + mail.file("taglines").string();
  host.edit = appendWords;
  ASSERT_EQ(runOn("reply.txt"), 0) << host.errors;
  const std::string lineEnd = console::host::defaultLineEnd();
  const std::string chosen = home.read("PENNET.00Z");
  // The choice is random, so either entry is right. Both are expected with the host's line ends,
  // although the tagline file uses \n alone.
  EXPECT_TRUE(chosen == "First tagline" + lineEnd || chosen == "Second tagline," + lineEnd + "two lines" + lineEnd) << chosen;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(home.path())) files.push_back(entry.path().filename().string());
  // The list must match exactly: a temporary file left over from filling the slot would appear as
  // a second name.
  EXPECT_EQ(files, std::vector<std::string>{"PENNET.00Z"});
}

TEST_F(EditorWrapperTest, TaglineFileWithoutEntriesKeepsTheSlot) {
  // Nothing stands between the percent lines, so there is no entry to choose from.
  mail.write("taglines", "%\n%\n");
  home.write("PENNET.007", "before\n");
  platform.environment["PENNET_RANDOM"] = "7:" + mail.file("taglines").string();
  host.edit = appendWords;
  // An empty tagline file is reported but stops nothing: the exit code is 0, the slot keeps its
  // text and the reply is signed.
  EXPECT_EQ(runOn("reply.txt"), 0);
  EXPECT_EQ(home.read("PENNET.007"), "before\n");
  EXPECT_NE(host.errors.find("key 7 keeps PENNET.007"), std::string::npos) << host.errors;
  EXPECT_EQ(mail.read("reply.txt"), "my words\n" + signedMark);
}

// The set-up copies the examples without replacing a file, names the wrapper in bat.loc, and
// offers to add its directory to PATH only when it is not there.
TEST_F(EditorWrapperTest, SetUpCopiesTheExamplesAndKeepsWhatIsThere) {
  bin.write("examples/PENNET.CFG", "cfg\n");
  bin.write("examples/PENNET.001", "sig\n");
  // This example must not turn up in the set-up's output, which is checked in the loop.
  bin.write("examples/reply.txt", "example\n");
  // Neither of the two levels exists yet, so the set-up has to create both.
  const std::string directory = (home.path() / "new" / "pennet").string();
  platform.environment["PENNET_HOME"] = directory;
  // The order matters. The first round starts from nothing, with an empty PATH, and expects files
  // to be created; the second meets the files of the first and expects them to be kept. The one
  // flag therefore decides both the word and the PATH message.
  for (const bool onPath : {false, true}) {
    platform.environment["PATH"] = onPath ? bin.path().string() : "";
    // The host gathers text across runs, and lines left from the first round would satisfy or
    // spoil the checks of the second.
    host.output.clear();
    platform.args = {"--setup"};
    ASSERT_EQ(run(host, platform, installation), 0) << host.errors;
    const std::string created = onPath ? "  kept     " : "  created  ";
    EXPECT_NE(host.output.find(created + console::host::joinHostPath(directory, "PENNET.CFG") + "\n"), std::string::npos) << host.output;
    EXPECT_NE(host.output.find(created + console::host::joinHostPath(directory, "bat.loc") + "\n"), std::string::npos) << host.output;
    EXPECT_EQ(host.output.find("reply.txt"), std::string::npos) << host.output;
    // The advice to add the directory must be absent exactly when it is on PATH; the next check
    // demands the opposite of the confirming line.
    EXPECT_EQ(host.output.find("Add " + bin.path().string() + " to your PATH") == std::string::npos, onPath) << host.output;
    EXPECT_EQ(host.output.find(bin.path().string() + " is on your PATH.") != std::string::npos, onPath) << host.output;
  }
  EXPECT_EQ(testing_support::readFileBytes(console::host::joinHostPath(directory, "PENNET.001")), "sig\n");
  const std::string index = testing_support::readFileBytes(console::host::joinHostPath(directory, "pennet3.lst"));
  EXPECT_TRUE(index.starts_with("The signature keys, as pennet-check --index found them")) << index;
  // The list is derived from the copied signature: its key 1, its file name and its text.
  EXPECT_NE(index.find("1  PENNET.001  sig"), std::string::npos) << index;
  // A list of the user's own under that name stays.
  testing_support::writeFileBytes(console::host::joinHostPath(directory, "pennet3.lst"), "my list\n");
  platform.args = {"--setup"};
  ASSERT_EQ(run(host, platform, installation), 0) << host.errors;
  EXPECT_EQ(testing_support::readFileBytes(console::host::joinHostPath(directory, "pennet3.lst")), "my list\n");
  // After three runs bat.loc still holds a single line, the program quoted for the host's command
  // interpreter.
  EXPECT_EQ(testing_support::readFileBytes(console::host::joinHostPath(directory, "bat.loc")),
            console::host::quoteForSystemShell(installation.program) + console::host::defaultLineEnd());
}

TEST_F(EditorWrapperTest, UsageAndVersion) {
  platform.args = {};
  // Status 2 is for a call without arguments, apart from the 1 that a refusal gives.
  EXPECT_EQ(run(host, platform, installation), 2);
  EXPECT_NE(host.errors.find("usage: pennet-editor"), std::string::npos);
  EXPECT_NE(host.errors.find("Your PENNET directory: " + home.path().string()), std::string::npos);
  platform.args = {"--version"};
  EXPECT_EQ(run(host, platform, installation), 0);
  // The output was not cleared after the first run, so equality also proves that the usage text
  // went to the errors alone.
  EXPECT_EQ(host.output, "pennet-editor 2.0.0\n");
}

}  // namespace
}  // namespace editor_wrapper
