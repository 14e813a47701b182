// The real programs on the names and words their callers give: PENNET signs exactly the file its
// caller spelled and changes nothing else, nothing of an argument or a path runs in any user's
// shell, PENNET's own files are found however deep its directory lies, and a directory's name
// reaches the screen as glyphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/finisher_e2e_support.h"
#include "harness/pty_session.h"

namespace pennet_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Every file below a folder by its path there, with its bytes; a folder as its path and "/".
using Tree = std::map<std::string, std::string>;

Tree treeOf(const fs::path& folder) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = testing_support::readFileBytes(entry.path());
    }
  }
  return tree;
}

void plant(const TempDir& dir, const Tree& tree) {
  for (const auto& [name, bytes] : tree) {
    if (name.ends_with('/')) {
      fs::create_directories(dir.file(name));
    } else {
      dir.write(name, bytes);
    }
  }
}

// With the whole tree's folders listed, as treeOf lists them.
Tree withFolders(Tree tree) {
  for (const auto& [name, bytes] : Tree(tree)) {
    for (fs::path folder = fs::path(name).parent_path(); !folder.empty(); folder = folder.parent_path()) {
      tree[folder.string() + "/"] = "";
    }
  }
  return tree;
}

const Tree pennetFiles = {{"PENNET.CFG", ";\n;\n;\n;\n;\n"}, {"PENNET.001", "sig\n"}};
const std::string signature = "sig\n" + bareStamp + "\n";

struct ReplyCase {
  const char* name;
  Tree before;           // beside PENNET's own files
  std::string argument;  // the reply as the caller names it
  int exitCode;
  Tree changed;  // the files that differ afterwards, with their new bytes
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class ReplyNames : public ::testing::TestWithParam<ReplyCase> {};

// "1" signs with PENNET.001; every file of the folder is compared byte for byte afterwards.
TEST_P(ReplyNames, OnlyTheFileTheCallerNamedIsSigned) {
  const ReplyCase& c = GetParam();
  TempDir dir;
  Tree before = c.before;
  before.insert(pennetFiles.begin(), pennetFiles.end());
  plant(dir, before);

  const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, c.argument}, "1");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  Tree expected = before;
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;
  EXPECT_EQ(treeOf(dir.path()), withFolders(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyNames,
    ::testing::Values(
        ReplyCase{"ExactName", {{"mail/reply.txt", "Hi\n"}}, "mail/reply.txt", 0,
                  {{"mail/reply.txt", "Hi\n" + signature}}},
        ReplyCase{"LowerCaseBesideItsTwins",
                  {{"mail/reply.txt", "lower\n"}, {"mail/Reply.txt", "mixed\n"}, {"mail/REPLY.TXT", "upper\n"}},
                  "mail/reply.txt", 0, {{"mail/reply.txt", "lower\n" + signature}}},
        ReplyCase{"CapitalsBesideTheLowerCaseTwin", {{"mail/reply.txt", "lower\n"}, {"mail/REPLY.TXT", "upper\n"}},
                  "mail/REPLY.TXT", 0, {{"mail/REPLY.TXT", "upper\n" + signature}}},
        ReplyCase{"OnlyATwinExistsSoTheNamedFileIsCreated", {{"mail/Reply.txt", "mixed\n"}}, "mail/reply.txt", 0,
                  {{"mail/reply.txt", signature}}},
        ReplyCase{"TwinFolderIsNoFolderOfTheName", {{"MAIL/reply.txt", "Hi\n"}}, "Mail/reply.txt", 255, {}},
        ReplyCase{"BackslashIsPartOfTheName", {{"mail/a\\b.txt", "back\n"}, {"mail/a/b.txt", "slash\n"}},
                  "mail/a\\b.txt", 0, {{"mail/a\\b.txt", "back\n" + signature}}},
        ReplyCase{"LeadingBlank", {{" reply.txt", "blank\n"}, {"reply.txt", "plain\n"}}, " reply.txt", 0,
                  {{" reply.txt", "blank\n" + signature}}},
        ReplyCase{"TrailingBlank", {{"reply.txt ", "blank\n"}, {"reply.txt", "plain\n"}}, "reply.txt ", 0,
                  {{"reply.txt ", "blank\n" + signature}}},
        ReplyCase{"BytesThatAreNoUtf8", {{"mail/r\xe9ply.txt", "latin1\n"}, {"mail/R\xe9PLY.TXT", "twin\n"}},
                  "mail/r\xe9ply.txt", 0, {{"mail/r\xe9ply.txt", "latin1\n" + signature}}},
        ReplyCase{"NewFileKeepsItsSpelling", {{"mail/other.txt", "x\n"}}, "mail/New Reply.TXT", 0,
                  {{"mail/New Reply.TXT", signature}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The shells a user may have; built commands must not care which.
const std::vector<std::string> userShells = {"/bin/sh", "/usr/bin/dash", "/bin/bash", "/usr/bin/fish", "/usr/bin/tcsh"};

// Words that each shell would take as code of its own if they reached it unquoted or in the
// quoting of another shell: the first three are `'\' ' ; touch INJ ; echo ' '\'` as a user types them.
const std::vector<std::vector<std::string>> hostileArguments = {
    {"\\", " ; touch INJ ; echo ", "\\", "a\nb;touch INJ", "!!", "!touch INJ"},
    {"$(touch INJ)", "`touch INJ`", "it's", "\"", "a b", "~", "*", "{a,b}", "", "(touch INJ)", "&& touch INJ", "$HOME"},
};

// Reply names that pass the file rules yet mean something to a shell.
const std::vector<std::string> hostileReplyNames = {"it's $(touch INJ) `touch INJ` & touch INJ.txt",
                                                    "!! ~ * {a..b} %PATH% $HOME \\' 'x.txt"};

constexpr const char* recorder = "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.out\"\n";

std::string recorded(const std::vector<std::string>& words) {
  std::string text = std::to_string(words.size()) + "\n";
  for (const auto& word : words) text += word + "\n";
  return text;
}

bool anythingInjected(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == "INJ") return true;
  }
  return false;
}

class UserShells : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!fs::exists(GetParam())) GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps)";
    writeScript(dir, "rec.sh", recorder);
  }
  // The user's shell as SHELL, and as COMSPEC, which takes its place for the user's interpreter.
  std::vector<testing_support::Environment> environments() const {
    return {{{"SHELL", GetParam()}}, {{"SHELL", "/bin/sh"}, {"COMSPEC", GetParam()}}};
  }

  TempDir dir;
};

TEST_P(UserShells, PenrunArgumentsReachTheCommandAndNothingOfThemRuns) {
  dir.write("bat.loc", "./rec.sh\n");
  for (const auto& environment : environments()) {
    for (const auto& arguments : hostileArguments) {
      std::vector<std::string> argv{PENRUN_BINARY};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      const ScriptedRun run = runScripted(dir.path(), argv, "", environment);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(dir.read("args.out"), recorded(arguments));
      EXPECT_FALSE(anythingInjected(dir.path()));
      fs::remove(dir.file("args.out"));
    }
  }
}

TEST_P(UserShells, TheSpellCheckerGetsTheSignedReplyAndNothingOfItsNameRuns) {
  plant(dir, {{"PENNET.CFG", "./rec.sh\n;\n;\n;\n;\n"}, {"PENNET.001", "sig\n"}});
  const fs::path here = fs::canonical(dir.path());
  for (const auto& environment : environments()) {
    for (const std::string& name : hostileReplyNames) {
      dir.write(name, "Hi\n");
      const ScriptedRun run = runScripted(dir.path(), {PENNET_BINARY, name}, "1y", environment);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(dir.read(name), "Hi\n" + signature);
      EXPECT_EQ(dir.read("args.out"), recorded({(here / name).string()}));
      EXPECT_FALSE(anythingInjected(dir.path()));
      fs::remove(dir.file("args.out"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, UserShells, ::testing::ValuesIn(userShells),
                         [](const auto& testCase) { return fs::path(testCase.param).filename().string(); });

// A home directory a few levels down is enough to make PENNET's directory longer than the file
// probe's 80 characters: its own files must be found all the same.
TEST(DeepDirectory, PennetFindsItsOwnFilesBeyondEightyCharacters) {
  TempDir dir;
  const std::string deep = "home/a-user-with-a-long-name/Documents/mail readers/offline/pennet-settings";
  plant(dir, {{deep + "/PENNET.CFG", ";\n;\n;\n;\n;\n"}, {deep + "/PENNET.001", "sig\n"}, {deep + "/reply.txt", "Hi\n"}});
  ASSERT_GT(dir.file(deep).string().size() + std::string("/PENNET.CFG").size(), 80u);
  const ScriptedRun run = runScripted(dir.file(deep), {PENNET_BINARY, "reply.txt"}, "1");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read(deep + "/reply.txt"), "Hi\n" + signature);
}

// The viewer's title holds the current directory's name: a BEL or a form feed in it is shown as
// its glyph, and neither rings the bell nor blanks the bar.
TEST(DirectoryNameOnScreen, ControlCodesInTheViewerTitleAreGlyphs) {
  TempDir dir;
  const std::string folder = "ring\x07" "feed\x0c" "end";
  plant(dir, {{folder + "/PENNET.CFG", ";\n;\n;\n;\n;\n"}, {folder + "/pennet.lst", "first entry\r\n"},
              {folder + "/reply.txt", "Hi\n"}});
  testing_support::PtySession session(
      {.argv = {PENNET_BINARY, "reply.txt"}, .workingDirectory = dir.file(folder).string()});
  ASSERT_TRUE(session.waitForText(2, "[ PENNET  2.0 ]")) << session.screenText();
  session.send(testing_support::keys::f1);
  ASSERT_TRUE(session.waitFor([](const testing_support::PtySession& s) {
    return s.rowText(2) == "first entry" && s.rowText(25).find("[End]") != std::string::npos;
  })) << session.screenText();
  EXPECT_NE(session.rowText(1).find("RING\u2022FEED\u2640END\\PENNET.LST ]"), std::string::npos) << session.rowText(1);
  EXPECT_EQ(session.bells(), 0);
  EXPECT_EQ(session.cell(1, 1).background, 7) << "the bar keeps its colours";
  session.send(testing_support::keys::escape);
  ASSERT_TRUE(session.waitForText(2, "[ PENNET  2.0 ]")) << session.screenText();
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(dir.read(folder + "/reply.txt"), "Hi\n");
}

}  // namespace
}  // namespace pennet_e2e
