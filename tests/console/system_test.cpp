#include "console/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/posix/platform.h"
#include "tests/support/crowded_folder.h"
#include "tests/support/host_only.h"
#include "tests/support/raised_error.h"
#include "harness/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using console::ChildOutcome;
using testing_support::raisedError;
using testing_support::raisedRunTimeError;

class SystemTest : public ::testing::Test {
 public:
  SystemTest() { platform.cwd = dir.path().string(); }

  std::string dosPath(std::string_view name) const {
    return console::dosDirectoryOf(dir.path().string()) + "\\" + std::string(name);
  }

  testing_support::TempDir dir;
  console::MemoryPlatform platform;
  console::MemoryTerminal terminal;
  console::ScreenAndKeyboard screenAndKeyboard{terminal};
  console::Files files{platform};
  console::System system{screenAndKeyboard, files, platform};
};

TEST_F(SystemTest, CommandLineIsTheHostWordsInDosForm) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const Case cases[] = {
      {{"  c:/mail/reply.txt  "}, "C:\\MAIL\\REPLY.TXT  "},
      {{"reply.msg", "/var/r.txt"}, "REPLY.MSG \\VAR\\R.TXT"},
      {{"Grüße.msg"}, "GRüßE.MSG"},
      {{}, ""},
      {{std::string(200, 'a')}, std::string(200, 'A')},  // never cut to the name of another file
  };
  for (const auto& c : cases) {
    platform.args = c.args;
    EXPECT_EQ(system.commandLineText(), c.text);
  }
}

TEST_F(SystemTest, CurrentDirectoryInDosForm) {
  platform.cwd = "/home/alice/mail";
  EXPECT_EQ(system.currentDirectory(), "C:\\HOME\\ALICE\\MAIL");
  platform.cwd = "/";
  EXPECT_EQ(system.currentDirectory(), "C:\\");
}

TEST_F(SystemTest, TimeOfDayRoundsToTheNearestSecond) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* text;
  };
  const Case cases[] = {
      {23, 59, 59, 60, "00:00:00"}, {12, 0, 0, 49, "12:00:00"}, {8, 14, 59, 50, "08:15:00"},
      {8, 5, 3, 0, "08:05:03"},     {9, 59, 59, 99, "10:00:00"},
  };
  for (const auto& c : cases) {
    platform.time = {2026, 3, 7, c.hour, c.minute, c.second, c.hundredths};
    EXPECT_EQ(system.timeOfDayText(), c.text);
  }
  EXPECT_EQ(system.dateText(), "03-07-2026");
}

TEST_F(SystemTest, TimeOfDayTextChangesAsTheHundredthsReachFifty) {
  struct Case {
    int hundredths;
    std::chrono::milliseconds left;
  };
  for (auto [hundredths, left] : {Case{0, 500ms}, Case{49, 10ms}, Case{50, 1000ms}, Case{99, 510ms}}) {
    platform.time = {2026, 3, 7, 23, 59, 59, hundredths};
    EXPECT_EQ(console::timeOfDayTextChangesIn(platform.time), left) << hundredths;
  }
}

TEST_F(SystemTest, FileExistsFindsOnlyMatchingFiles) {
  dir.write("Reply.msg", "x");
  dir.write(".hidden", "x");
  dir.write("sub/notes.txt", "x");
  ::mkdir(dir.file("folder.msg").c_str(), 0755);
  // Exactly 80 characters that name Reply.msg relative to the current directory, padded with "."
  // parts and an empty one: the probe cuts such a path to its first 80 characters.
  std::string toEighty = ".\\\\";
  while (toEighty.size() < 80 - std::string("REPLY.MSG").size()) toEighty += ".\\";
  toEighty += "REPLY.MSG";
  ASSERT_EQ(toEighty.size(), 80u);
  struct Case {
    std::string path;
    int mask;
    bool found;
  };
  const Case cases[] = {
      {dosPath("REPLY.MSG"), 7, true},
      {"reply.msg", 7, true},
      {dosPath(".HIDDEN"), 7, true},
      {dosPath(".HIDDEN"), 0, false},
      {dosPath("FOLDER.MSG"), 7, false},
      {dosPath("SUB"), 7, false},
      {dosPath("SUB\\NOTES.TXT"), 7, true},
      {dosPath("NODIR\\NOTES.TXT"), 7, false},
      {dosPath("NONE.MSG"), 7, false},
      {dosPath("*.MSG"), 7, true},
      {dosPath("R?PLY.*"), 7, true},
      {dosPath("SUB\\*"), 7, true},
      {dosPath("*.TXT"), 7, false},
      {dosPath("*"), 0, true},
      {"D:\\REPLY.MSG", 7, false},
      {dosPath("A+B"), 7, false},
      {"", 7, false},
      {toEighty, 7, true},
      // A path built from the current directory is never cut.
      {dosPath(std::string(80, 'X') + "\\..\\REPLY.MSG"), 7, true},
      {dosPath("REPLY.MSG" + std::string(80, 'X')), 7, false},
      {toEighty + "X", 7, true},
      {toEighty.substr(0, 79), 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " mask " + std::to_string(c.mask));
    EXPECT_EQ(system.fileExists(c.path, c.mask), c.found);
  }
}

// The files found ahead keep the rule of look-ups: the exact spelling, else the first case twin in
// byte order, as the folder stands at the look-up, whatever changed since the look-ahead (or
// during it, in a folder listed in several steps). A name of many letters is searched for in the
// folder's listing; one of a few letters in a large folder by trying each of its spellings.
TEST_F(SystemTest, FilesFoundAheadAreFoundAsTheFolderStandsAtTheLookUp) {
  POSIX_HOST_ONLY();
  // The names of one case: the looked-up name in small letters, its first twin in byte order, one
  // that sorts before that, its capitals, another that sorts first, a name that is no twin.
  struct Names {
    const char* way;
    std::string lower, first, before, capitals, otherFirst, away;
    int otherEntries;
  };
  const Names namesOf[] = {{"listed", "pennet.lst", "Pennet.lst", "PENNET.lst", "PENNET.LST", "PEnnet.lst", "pennet.old", 0},
                           {"spellings tried", "abc.1", "Abc.1", "ABc.1", "ABC.1", "AbC.1", "abc.old", 2000}};
  using Folder = const std::filesystem::path&;
  struct Case {
    const char* change;
    std::function<void(Folder, const Names&)> apply;
    std::string Names::*found;  // the file found holds the name it was made with; null: none found
    int stepsAhead = 1000;      // how many steps of the look-ahead come before the change
    int otherEntries = 0;       // so many that the listing ahead takes several steps
  };
  const auto write = [](Folder folder, const std::string& name) { testing_support::writeFileBytes(folder / name, name); };
  const auto rename = [](Folder folder, const std::string& from, const std::string& to) {
    std::filesystem::rename(folder / from, folder / to);
  };
  const auto remove = [](Folder folder, const std::string& name) { std::filesystem::remove(folder / name); };
  const Case cases[] = {
      {"nothing", [](Folder, const Names&) {}, &Names::first},
      {"a twin first in byte order created", [&](Folder f, const Names& n) { write(f, n.before); }, &Names::before},
      {"the exact spelling created", [&](Folder f, const Names& n) { write(f, n.capitals); }, &Names::capitals},
      {"the first twin removed", [&](Folder f, const Names& n) { remove(f, n.first); }, &Names::lower},
      {"the first twin renamed away", [&](Folder f, const Names& n) { rename(f, n.first, n.away); }, &Names::lower},
      {"the other twin renamed to sort first", [&](Folder f, const Names& n) { rename(f, n.lower, n.otherFirst); },
       &Names::lower},
      {"both twins removed", [&](Folder f, const Names& n) { remove(f, n.first), remove(f, n.lower); }, nullptr},
      {"a twin created midway", [&](Folder f, const Names& n) { write(f, n.before); }, &Names::before, 1, 5000},
      {"the first twin removed midway", [&](Folder f, const Names& n) { remove(f, n.first); }, &Names::lower, 1, 5000},
  };
  const auto folderOf = [](const Names& names, const Case& c) { return std::string(names.way) + ", " + c.change; };
  for (const Names& names : namesOf) {
    for (const Case& c : cases) {
      dir.write(folderOf(names, c) + "/" + names.lower, names.lower);
      dir.write(folderOf(names, c) + "/" + names.first, names.first);
      testing_support::addEntries(dir, folderOf(names, c), std::max(names.otherEntries, c.otherEntries));
    }
  }
  testing_support::waitUntilSettled();
  for (const Names& names : namesOf) {
    for (const Case& c : cases) {
      SCOPED_TRACE(folderOf(names, c));
      platform.cwd = dir.file(folderOf(names, c)).string();
      std::vector<console::Text> ahead = {names.lower};
      int steps = 0;
      while (steps < c.stepsAhead && system.findAhead(ahead)) ++steps;
      EXPECT_GT(steps, 0) << "the folder is looked at ahead";
      c.apply(dir.file(folderOf(names, c)), names);
      EXPECT_EQ(system.fileExists(names.lower, console::anyFileAttributes), c.found != nullptr);
      if (!c.found) continue;
      files.openForReading(names.lower, 1);
      EXPECT_EQ(files.readLine(1), names.*c.found);
      files.closeFile(1);
    }
  }
}

TEST_F(SystemTest, FindingAheadTakesShortStepsUntilTheLookUpsAreReady) {
  POSIX_HOST_ONLY();
  dir.write("crowded/Pennet.lst", "x");
  dir.write("crowded/PENNET.001", "x");
  testing_support::addEntries(dir, "crowded", 10000);
  platform.cwd = dir.file("crowded").string();
  testing_support::waitUntilSettled();
  const std::vector<console::Text> lookUps = {"pennet.lst", "PENNET.001", "pennet2.lst", "SUB\\PENNET.LST"};
  std::vector<console::Text> ahead = lookUps;
  int steps = 0;
  while (system.findAhead(ahead)) ++steps;
  // The listing in slices, then the search for each name that is not spelled as on the disk.
  EXPECT_GT(steps, 3);
  EXPECT_TRUE(ahead.empty());
  ahead = lookUps;
  EXPECT_FALSE(system.findAhead(ahead)) << "the listing is kept while the folder is unchanged";
  EXPECT_TRUE(ahead.empty());
}

TEST_F(SystemTest, ADirectoryThatCannotBeSearchedIsAnErrorNotAMissingFile) {
  // A link that leads to itself can never be searched, also for root.
  std::filesystem::create_directory_symlink("loop", dir.file("loop"));
  std::vector<std::string> unsearchable = {"LOOP\\PENNET.CFG", "LOOP\\SUB\\PENNET.CFG"};
  if (::geteuid() != 0) {
    dir.write("locked/PENNET.CFG", "x");
    ::chmod(dir.file("locked").c_str(), 0);
    unsearchable.push_back("LOCKED\\PENNET.CFG");
  }
  for (const std::string& path : unsearchable) {
    SCOPED_TRACE(path);
    EXPECT_EQ(raisedError([&] { system.fileExists(dosPath(path), 7); }), 75);
    EXPECT_EQ(raisedError([&] { files.openForReading(dosPath(path), 4); }), 75);
    EXPECT_EQ(raisedError([&] { files.openForAppending(dosPath(path), 2); }), 75);
  }
  ::chmod(dir.file("locked").c_str(), 0755);
  EXPECT_FALSE(system.fileExists(dosPath("NODIR\\PENNET.CFG"), 7)) << "a missing directory is no error";
}

TEST_F(SystemTest, PathsAndArgumentsLeaveForTheShellQuoted) {
  dir.write("Reply.msg", "x");
  const std::string host = dir.path().string();
  EXPECT_EQ(console::host::quoteForSystemShell("it's $(x) `y`"), "'it'\\''s $(x) `y`'");
  struct Case {
    std::vector<std::string> args;
    std::function<console::CommandWords(console::System&)> words;
    std::string command;
  };
  const std::string reply = dosPath("REPLY.MSG");
  const Case cases[] = {
      {{}, [&](auto& s) { return s.pathWord(reply); }, "run '" + host + "/Reply.msg'"},
      {{}, [&](auto& s) { return s.pathWord(dosPath("NEW.MSG")); }, "run '" + host + "/new.msg'"},
      {{}, [](auto& s) { return s.pathWord(console::Text("D:\\X\\Y")); }, "run '/X/Y'"},
      // The reply the command line names is the file spelled so, also beside a case twin.
      {{"reply.msg"}, [](auto& s) { return s.pathWord(s.commandLinePath()); }, "run '" + host + "/reply.msg'"},
      {{host + "/Reply.msg"}, [](auto& s) { return s.pathWord(s.commandLinePath()); }, "run '" + host + "/Reply.msg'"},
      {{"a b", "It's", "-x"}, [](auto& s) { return s.argumentWords(); }, "run 'a b' 'It'\\''s' '-x'"},
      {{}, [](auto& s) { return s.argumentWords(); }, "run "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    platform.args = c.args;
    platform.children.clear();
    const console::CommandWords words = c.words(system);
    system.runCommand("run", words);
    EXPECT_EQ(platform.children, (std::vector<std::vector<std::string>>{{"/bin/sh", "-c", c.command}}));
  }
}

TEST_F(SystemTest, BuiltCommandsRunInShWhateverTheUsersInterpreter) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string interpreter;
  };
  const Case cases[] = {
      {{{"COMSPEC", "/usr/bin/dash"}, {"SHELL", "/bin/bash"}}, "/usr/bin/dash"},
      {{{"COMSPEC", "C:\\BIN\\SH"}}, "/bin/sh"},
      {{{"SHELL", "/usr/bin/fish"}}, "/usr/bin/fish"},
      {{{"SHELL", ""}}, "/bin/sh"},
      {{}, "/bin/sh"},
  };
  for (const auto& c : cases) {
    platform.environment = c.environment;
    platform.children.clear();
    system.runCommand("echo hi");
    system.runInterpreter();
    using Argv = std::vector<std::string>;
    EXPECT_EQ(platform.children, (std::vector<Argv>{{"/bin/sh", "-c", "echo hi"}, {c.interpreter}}));
  }
}

// Characters that fill a command: words of "w" behind single blanks, none long enough to trouble
// exec on its own.
std::string filler(std::size_t length) {
  std::string text(length, 'w');
  for (std::size_t i = 0; i < length; i += 100) text[i] = ' ';
  return text;
}

// Exec takes no single argument over 128 KiB on Linux, far less than all of them together: a
// command of any length must reach a real shell whole and run as under sh -c, with the default
// word splitting and no positional parameters.
TEST_F(SystemTest, CommandsOfAnyLengthRunInTheRealShellAsTheyStand) {
  // The output's path in the environment keeps the command's length apart from the temporary folder's.
  ::setenv("PENNET_TEST_OUT", dir.file("out").c_str(), 1);
  const std::string head = "v='x y'; printf '%s|' \"$#\" $v", tail = " > \"$PENNET_TEST_OUT\"";
  for (std::size_t length : {125u, 2000u, 140000u}) {
    SCOPED_TRACE(length);
    const std::string words = filler(length - head.size() - tail.size());
    platform.children.clear();
    system.runCommand(head + words + tail);
    ASSERT_EQ(platform.children.size(), 1u);
    console::PosixPlatform host(0, nullptr);
    ASSERT_EQ(host.runChild(platform.children[0], {}), ChildOutcome::succeeded);
    std::string expected = "0|x|y|";
    for (std::size_t at = 1; at < words.size(); at += 100) expected += words.substr(at, 99) + "|";
    EXPECT_EQ(dir.read("out"), expected);
  }
  ::unsetenv("PENNET_TEST_OUT");
}

TEST_F(SystemTest, ACommandPastWhatTheHostTakesIsErrorFiveWithItsLength) {
  platform.childOutcome = ChildOutcome::commandTooLong;
  platform.args = {"it's"};
  const console::RunTimeError raised = raisedRunTimeError([&] { system.runCommand("run", system.argumentWords()); });
  EXPECT_EQ(raised.number, 5);
  // Counted as the shell gets it: "run 'it'\''s'".
  EXPECT_EQ(raised.detail, "Command too long for the system's command interpreter: 13 characters.");
  EXPECT_EQ(raisedError([&] { system.runInterpreter(); }), 5) << "the user's interpreter cannot start";
}

TEST_F(SystemTest, AChildThatCannotStartIsAnError) {
  const std::pair<ChildOutcome, int> cases[] = {{ChildOutcome::cannotStart, 5}, {ChildOutcome::outOfMemory, 7}};
  for (auto [start, error] : cases) {
    platform.childOutcome = start;
    EXPECT_EQ(raisedError([&] { system.runCommand("x"); }), error);
    EXPECT_EQ(raisedError([&] { system.runInterpreter(); }), error);
  }
}

TEST_F(SystemTest, AStopThatCameWhileAChildRanEndsTheProgramAfterIt) {
  platform.onChild = [&](const auto&) { terminal.requestStop(SIGTERM); };
  for (auto run : {+[](console::System& s) { s.runCommand("x"); }, +[](console::System& s) { s.runInterpreter(); }}) {
    try {
      run(system);
      FAIL() << "the program went on after the stop";
    } catch (const console::ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, 128 + SIGTERM);
    }
  }
  EXPECT_EQ(terminal.childReleases(), 2) << "each child ran to its end first";
}

TEST_F(SystemTest, FilesStayOpenWhileAChildRuns) {
  files.openForAppending(dosPath("REPLY.MSG"), 2);
  files.writeLine(2, "held");
  std::string seenByChild = "unset";
  platform.onChild = [&](const auto&) { seenByChild = dir.read("reply.msg"); };
  system.runCommand("x");
  EXPECT_EQ(seenByChild, "") << "held-back text is not written first";
  EXPECT_TRUE(files.isOpen(2));
}

TEST_F(SystemTest, EndProgramWritesEveryFileAndEnds) {
  files.openForAppending(dosPath("REPLY.MSG"), 2);
  files.writeLine(2, "last");
  try {
    system.endProgram();
    FAIL() << "endProgram returned";
  } catch (const console::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(dir.read("reply.msg"), "last\n");
}

TEST(PosixPlatform, EnvironmentValueNeedsTheExactName) {
  ::unsetenv("COMSPEC");
  ::setenv("XCOMSPEC", "/bin/false", 1);
  console::PosixPlatform platform(0, nullptr);
  EXPECT_EQ(platform.environmentValue("COMSPEC"), std::nullopt);
  ::setenv("COMSPEC", "/bin/true", 1);
  EXPECT_EQ(platform.environmentValue("COMSPEC"), "/bin/true");
  ::unsetenv("COMSPEC");
  ::unsetenv("XCOMSPEC");
}

}  // namespace

namespace {

TEST(PosixPlatform, RunsChildrenAndReportsThoseThatCannotStart) {
  console::PosixPlatform platform(0, nullptr);
  testing_support::TempDir dir;
  std::string marker = dir.file("ran").string();
  EXPECT_EQ(platform.runChild({"/bin/sh", "-c", "echo yes > " + console::host::quoteForSystemShell(marker) + "; exit 3"}, {}),
            ChildOutcome::failed);
  EXPECT_EQ(dir.read("ran"), "yes\n") << "waited for the child";
  EXPECT_EQ(platform.runChild({"/bin/sh", "-c", "exit 0"}, {}), ChildOutcome::succeeded);
  EXPECT_EQ(platform.runChild({"/bin/sh", "-c", "kill -TERM $$"}, {}), ChildOutcome::failed);
  EXPECT_EQ(platform.runChild({dir.file("missing").string()}, {}), ChildOutcome::cannotStart);
  dir.write("not-executable", "#!/bin/sh\n");
  EXPECT_EQ(platform.runChild({dir.file("not-executable").string()}, {}), ChildOutcome::cannotStart);
}

// The added settings reach the child alone, replacing one of the same name; the program's own
// environment stays as it was.
TEST(PosixPlatform, AddsSettingsToTheChildsEnvironmentOnly) {
  console::PosixPlatform platform(0, nullptr);
  testing_support::TempDir dir;
  setenv("PENNET_TEST_REPLACED", "before", 1);
  const std::string seen = console::host::quoteForSystemShell(dir.file("seen").string());
  EXPECT_EQ(platform.runChild({"/bin/sh", "-c", "echo \"$PENNET_TEST_ADDED $PENNET_TEST_REPLACED\" > " + seen},
                              {{"PENNET_TEST_ADDED", "a b"}, {"PENNET_TEST_REPLACED", "after"}}),
            ChildOutcome::succeeded);
  EXPECT_EQ(dir.read("seen"), "a b after\n");
  EXPECT_EQ(platform.environmentValue("PENNET_TEST_ADDED"), std::nullopt);
  EXPECT_EQ(platform.environmentValue("PENNET_TEST_REPLACED"), "before");
  unsetenv("PENNET_TEST_REPLACED");
}

TEST(PosixPlatform, IgnoresInterruptsWhileAChildRunsAndTheChildDoesNot) {
  console::PosixPlatform platform(0, nullptr);
  testing_support::TempDir dir;
  std::string status = console::host::quoteForSystemShell(dir.file("status").string());
  // The child interrupts its parent (ignored meanwhile), then itself (ended at the default).
  std::string script = "kill -INT $PPID; sh -c 'kill -INT $$; sleep 5'; echo $? > " + status;
  EXPECT_EQ(platform.runChild({"/bin/sh", "-c", script}, {}), ChildOutcome::succeeded);
  EXPECT_EQ(dir.read("status"), "130\n");
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the program's own handling is back";
}

TEST(PosixPlatform, LocalTimeIsTheClockOfTheDay) {
  console::PosixPlatform platform(0, nullptr);
  std::time_t before = std::time(nullptr);
  console::LocalTime time = platform.localTime();
  std::tm parts {};
  localtime_r(&before, &parts);
  EXPECT_EQ(time.year, parts.tm_year + 1900);
  EXPECT_EQ(time.month, parts.tm_mon + 1);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LE(time.hundredths, 99);
}

}  // namespace
