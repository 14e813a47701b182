// Commands for cmd.exe on Windows: words quoted so that cmd.exe changes nothing in them, the
// interpreter and its /C, checked against the real cmd.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/program.h"
#include "console/windows/platform.h"
#include "finisher/finisher.h"
#include "launcher/launcher.h"
#include "harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using console::host::quoteForSystemShell;
using Argv = std::vector<std::string>;

TEST(CmdQuoting, EveryCharacterCmdActsOnGetsACaret) {
  EXPECT_EQ(quoteForSystemShell("C:\\MAIL\\REPLY.MSG"), "^\"C:\\MAIL\\REPLY.MSG^\"");
  EXPECT_EQ(quoteForSystemShell("a&b|c"), "^\"a^&b^|c^\"");
  EXPECT_EQ(quoteForSystemShell("100%PATH%"), "^\"100^%PATH^%^\"");
  EXPECT_EQ(quoteForSystemShell("say \"hi\""), "^\"say \\^\"hi\\^\"^\"");
  EXPECT_EQ(quoteForSystemShell("dir\\"), "^\"dir\\\\^\"") << "a final backslash must not escape the quote";
  EXPECT_EQ(quoteForSystemShell(""), "^\"^\"");
}

// The test helper argv_dump.exe, which writes the words it was given to argv.txt. Under wine the
// build tree's POSIX path lies on drive Z:.
fs::path argvDump() {
  std::string path = ARGV_DUMP_BINARY;
  if (path.starts_with("/")) path = "Z:" + path;
  return path;
}

// Runs argv_dump.exe with the words through cmd.exe exactly as the programs run their commands.
class RealCmd : public ::testing::Test {
 protected:
  RealCmd() {
    fs::copy_file(argvDump(), dir.file("argv_dump.exe"));
    previous_ = fs::current_path();
    fs::current_path(dir.path());
  }
  ~RealCmd() override { fs::current_path(previous_); }

  std::string wordsSeen(const std::vector<std::string>& words) {
    console::Text command = "argv_dump.exe";
    for (const std::string& word : words) command += " " + quoteForSystemShell(word);
    console::windows::WindowsPlatform platform;
    console::MemoryTerminal terminal;
    int code = console::runProgram("PENRUN", terminal, platform, [&](console::Services& s) { s.system.runCommand(command); });
    EXPECT_EQ(code, 0) << terminal.report();
    std::string seen = dir.exists("argv.txt") ? dir.read("argv.txt") : "(argv_dump.exe did not run)";
    fs::remove(dir.file("argv.txt"));
    return seen;
  }

  testing_support::TempDir dir;

 private:
  fs::path previous_;
};

// Each word on its own command, so that a failing word is named.
TEST_F(RealCmd, WordsArriveAsTheyWereAndRunNothingOfTheirOwn) {
  const std::vector<std::string> words = {
      "plain", "two words", "a&echo ran>ran.txt", "x|y", "<in>out", "(paren)", "hat^", "100%",
      "a!b!", "dir\\", "back\\\\slashes\\", "", "trailing ", "say \"hi\"", "q\"&echo ran>ran.txt", "\"", "a\\\"b",
  };
  for (const std::string& word : words) EXPECT_EQ(wordsSeen({word}), word + "\n") << word;
  EXPECT_FALSE(dir.exists("ran.txt"));
  EXPECT_FALSE(dir.exists("out"));
}

// wine's cmd.exe expands %NAME% only after it has taken the carets away, unlike cmd.exe on Windows,
// which expands first and so finds only names that end in a caret.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(RealCmd, PercentSignsNameNoVariable) {
  if (underWine()) GTEST_SKIP() << "wine's cmd.exe expands %NAME% after taking the carets away";
  for (const std::string word : {"100%PATH%", "%OS%", "%PATH:~0,3%"}) EXPECT_EQ(wordsSeen({word}), word + "\n") << word;
}

TEST_F(RealCmd, SeveralWordsStaySeparate) {
  EXPECT_EQ(wordsSeen({"a b", "q\"&x", "c"}), "a b\nq\"&x\nc\n");
}

// The system's own cmd.exe, which runs every command the logic builds.
std::string systemCmd() {
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  return std::string(system, system + length) + "\\cmd.exe";
}

// The logic's commands as they leave for cmd.exe, on an in-memory console.
class WindowsCommands : public ::testing::Test {
 protected:
  WindowsCommands() {
    platform.cwd = dir.path().string();
    platform.environment["COMSPEC"] = "C:\\WINDOWS\\SYSTEM32\\CMD.EXE";
  }

  testing_support::TempDir dir;
  console::MemoryTerminal terminal;
  console::MemoryPlatform platform;
};

TEST_F(WindowsCommands, SpellCheckerGetsTheReplyPathQuotedForCmd) {
  dir.write("PENNET.CFG", "speller.exe -x\r\n;\r\n;\r\n;\r\n;\r\n");
  dir.write("PENNET.001", "sig\r\n");
  dir.write("reply.msg", "Hi\r\n");
  platform.args = {"reply.msg"};
  terminal.type(std::vector<console::Text>{"1", "Y"});
  EXPECT_EQ(console::runProgram("PENNET", terminal, platform, finisher::run), 0) << terminal.report();
  // The test's directory holds no character that cmd.exe treats specially.
  const std::string reply = console::toCapitals(platform.cwd) + "\\REPLY.MSG";
  ASSERT_EQ(platform.children.size(), 1u);
  EXPECT_EQ(platform.children[0],
            (Argv{systemCmd(), "/S", "/C", "\"speller.exe -x ^\"" + reply + "^\"\""}));
}

TEST_F(WindowsCommands, LauncherRunsTheFirstLineWithItsArgumentsThroughCmd) {
  dir.write("bat.loc", "edit.bat\r\nsecond line\r\n");
  platform.args = {"C:\\MAIL\\REPLY.MSG", "a&b"};
  EXPECT_EQ(console::runProgram("PENRUN", terminal, platform, launcher::run), 0) << terminal.report();
  ASSERT_EQ(platform.children.size(), 1u);
  EXPECT_EQ(platform.children[0][3], "\"edit.bat ^\"C:\\MAIL\\REPLY.MSG^\" ^\"a^&b^\"\"");
}

// cmd.exe reads at most 8,191 characters: a command up to that runs, a longer one is refused
// before cmd.exe starts, with the line that gives its length.
TEST_F(WindowsCommands, CommandsRunUpToWhatCmdReads) {
  for (std::size_t length : {125u, 2000u, 8191u}) {
    dir.write("bat.loc", std::string(length - 1, 'x') + "\r\n");  // and the blank
    platform.children.clear();
    EXPECT_EQ(console::runProgram("PENRUN", terminal, platform, launcher::run), 0) << length;
    ASSERT_EQ(platform.children.size(), 1u) << length;
  }
  dir.write("bat.loc", std::string(8191, 'x') + "\r\n");
  platform.children.clear();
  EXPECT_EQ(console::runProgram("PENRUN", terminal, platform, launcher::run), 255);
  EXPECT_NE(terminal.report().find("Command too long for the system's command interpreter: 8192 characters."),
            std::string::npos)
      << terminal.report();
  EXPECT_TRUE(platform.children.empty());
}

TEST_F(WindowsCommands, F10RunsTheInterpreterAlone) {
  dir.write("PENNET.CFG", ";\r\n;\r\n;\r\n;\r\n;\r\n");
  platform.args = {"reply.msg"};
  terminal.type(std::vector<console::Text>{console::keyText(console::PcKey::f10), "0"});
  EXPECT_EQ(console::runProgram("PENNET", terminal, platform, finisher::run), 0) << terminal.report();
  ASSERT_FALSE(platform.children.empty());
  EXPECT_EQ(platform.children[0], (Argv{"C:\\WINDOWS\\SYSTEM32\\CMD.EXE"}));
}

// The caret quoting is cmd.exe's: another interpreter named by COMSPEC is the user's (F10), never
// the one that runs a built command.
TEST_F(WindowsCommands, AnotherComspecIsOnlyTheUsersInterpreter) {
  platform.environment["COMSPEC"] = "C:\\TOOLS\\4NT.EXE";
  dir.write("bat.loc", "edit.bat\r\n");
  EXPECT_EQ(console::runProgram("PENRUN", terminal, platform, launcher::run), 0) << terminal.report();
  ASSERT_EQ(platform.children.size(), 1u);
  EXPECT_EQ(platform.children[0], (Argv{systemCmd(), "/S", "/C", "\"edit.bat \""}));

  dir.write("PENNET.CFG", ";\r\n;\r\n;\r\n;\r\n;\r\n");
  platform.children.clear();
  platform.args = {"reply.msg"};
  terminal.type(std::vector<console::Text>{console::Text{'\0', 68}, "0"});
  EXPECT_EQ(console::runProgram("PENNET", terminal, platform, finisher::run), 0) << terminal.report();
  EXPECT_EQ(platform.children, (std::vector<Argv>{{"C:\\TOOLS\\4NT.EXE"}}));
}

TEST_F(WindowsCommands, WithoutComspecTheSystemsOwnCmdRuns) {
  platform.environment.erase("COMSPEC");
  dir.write("bat.loc", "edit.bat\r\n");
  EXPECT_EQ(console::runProgram("PENRUN", terminal, platform, launcher::run), 0) << terminal.report();
  ASSERT_EQ(platform.children.size(), 1u);
  EXPECT_EQ(platform.children[0][0], systemCmd());
}

}  // namespace
