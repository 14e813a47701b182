// The start-up pass: the reply's path, the reading of PENNET.CFG, what a restart keeps,
// and the notice when the configuration is missing.
#include <sys/stat.h>

#include <filesystem>

#include "tests/finisher/pennet_fixture.h"
#include "console/append_record.h"
#include "tests/support/host_only.h"

namespace pennet_testing {
namespace {

using console::Services;
using finisher::Job;

class StartUp : public PennetRun {
 protected:
  // Runs one start-up pass on a fresh job and hands it back.
  Job startUp() {
    Job job;
    runStage([&](Services& services) { finisher::startUpPass(services, job); });
    return job;
  }
};

struct PathCase {
  std::vector<std::string> arguments;
  std::string expected;  // "<cwd>" stands for the current directory in DOS form
};

TEST_F(StartUp, MessageFilePathGetsTheCurrentDirectoryOnlyWithoutABackslash) {
  const PathCase cases[] = {
      {{"reply.msg"}, "<cwd>\\REPLY.MSG"},
      {{"C:\\MAIL\\REPLY.MSG"}, "C:\\MAIL\\REPLY.MSG"},
      {{"..\\OUT\\REPLY.MSG"}, "..\\OUT\\REPLY.MSG"},
      {{"../out/reply.msg"}, "..\\OUT\\REPLY.MSG"},
      {{"A:REPLY.MSG"}, "<cwd>\\A:REPLY.MSG"},
      {{"/var/spool/r.txt"}, "\\VAR\\SPOOL\\R.TXT"},
      {{}, "<cwd>\\"},
  };
  configure(allOff);
  for (const auto& c : cases) {
    platform.args = c.arguments;
    const Job job = startUp();
    std::string expected = c.expected;
    if (expected.starts_with("<cwd>")) expected.replace(0, 5, job.currentDirectory);
    EXPECT_EQ(job.reply.dosPath, expected) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(job.configurationFilePath, job.currentDirectory + "\\PENNET.CFG");
  }
}

// The host spelling of the reply travels with its DOS text from the command line on: the file
// opened and handed to the spell checker is the one the host's words name, case kept.
TEST_F(StartUp, TheReplyKeepsTheFileTheCommandLineNames) {
  POSIX_HOST_ONLY();
  const std::string cwd = platform.workingDirectory();
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> host;
  } cases[] = {
      {{"Reply.msg"}, cwd + "/Reply.msg"},
      {{"/var/spool/R.txt"}, "/var/spool/R.txt"},
      {{"C:\\MAIL\\REPLY.MSG"}, std::nullopt},  // DOS words are looked up through the DOS view
      {{}, std::nullopt},
  };
  configure(allOff);
  for (const auto& c : cases) {
    platform.args = c.arguments;
    const Job job = startUp();
    const auto host = job.reply.hostPath ? std::optional(job.reply.hostPath->path) : std::nullopt;
    EXPECT_EQ(host, c.host) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

TEST_F(StartUp, AtTheRootTheConfigurationPathHoldsTwoBackslashes) {
  platform.cwd = "/";
  const Job job = startUp();  // no PENNET.CFG at the root: the notice ends the pass
  EXPECT_EQ(job.currentDirectory, "C:\\");
  EXPECT_EQ(job.configurationFilePath, "C:\\\\PENNET.CFG");
  EXPECT_EQ(job.reply.dosPath, "C:\\\\REPLY.MSG");
}

struct ConfigurationCase {
  const char* name;
  std::string file;
  std::array<std::string, 5> lines;
  bool spellCheck;
};

TEST_F(StartUp, ReadsFiveLinesByPositionAndTheFlagFromTheFirst) {
  const ConfigurationCase cases[] = {
      {"five lines", "aspell -c\nDATE=on \nTIME= at \nTEXT=hi\nCLOCK=14,1\n",
       {"aspell -c", "DATE=on ", "TIME= at ", "TEXT=hi", "CLOCK=14,1"}, true},
      {"a sixth line is ignored", "1\n2\n3\n4\n5\nsixth\nseventh\n", {"1", "2", "3", "4", "5"}, true},
      {"ends in two line ends", "1\n2\n3\n4\n5\n\n", {"1", "2", "3", "4", "5"}, true},
      {"Ctrl-Z after the fifth", "1\r\n2\r\n3\r\n4\r\n5\r\n\x1a", {"1", "2", "3", "4", "5"}, true},
      {"line 1 switched off", ";aspell\n", {";aspell", "", "", "", ""}, false},
      {"line 1 empty", "\n;\n", {"", ";", "", "", ""}, true},
      {"blank before the semicolon", " ;aspell", {" ;aspell", "", "", "", ""}, true},
      {"no lines at all", "", {"", "", "", "", ""}, false},
  };
  for (const auto& c : cases) {
    configure(c.file);
    const Job job = startUp();
    EXPECT_EQ(job.configurationLines, c.lines) << c.name;
    EXPECT_EQ(job.spellCheck, c.spellCheck) << c.name;
  }
}

TEST_F(StartUp, MissingConfigurationShowsTheNoticeForTwoSecondsAndEndsCleanly) {
  dir.write("reply.msg", "untouched");
  EXPECT_EQ(runPennet(), 0);
  const auto& screen = finalScreen();
  const std::vector<std::string> expectedPicture = {
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "            N O   C O N F I G U R A T I O N   F I L E    F O U N D",
      "       Check your EDITOR.BAT and make sure you change to the Directory",
      "         where PENNET.EXE is located prior to calling PENNET.EXE",
  };
  expectRows(pictureOf(screen), expectedPicture, "picture");
  // Y blinking yellow on black (the whole screen was cleared in the notice's colours), W bright
  // white on black
  const std::vector<std::string> expectedColours = {
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "YYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
      "YYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
  };
  expectRows(attributeMapOf(screen, {{0x8E, 'Y'}, {0x0F, 'W'}}), expectedColours, "colours");
  EXPECT_GE(terminal.clock().count(), 1978);  // 36 ticks
  EXPECT_LT(terminal.clock().count(), 2100);
  EXPECT_EQ(reply(), "untouched");
}

// A shell trip that rewrites PENNET.CFG, as a user would, before the menu comes back.
class Restart : public PennetRun {
 protected:
  void rewriteConfigurationInShell(const std::string& configuration) {
    platform.onChild = [this, configuration](const std::vector<std::string>& argv) {
      if (argv.size() == 1) configure(configuration);  // the interpreter for the user, no command
    };
  }
};

TEST_F(Restart, ConfigurationCutToTwoLinesKeepsLinesThreeToFive) {
  POSIX_HOST_ONLY();
  configure(";\n;\n;\nTEXT=old text\n;\n");
  rewriteConfigurationInShell("checker\nDATE=on \n");
  dir.write("PENNET.001", "sig\n");
  typeKeys({f10, "1", "N"});
  EXPECT_EQ(runPennet(), 0);
  // Line 2 is new, line 3 still off, line 4 still the old text; line 1 brought the offer back.
  EXPECT_EQ(reply(), "sig\n*Pennet 2.0 * on 12-22-2026old text\n");
  ASSERT_EQ(platform.children.size(), 1u);  // N at the offer: the checker never ran
}

TEST_F(Restart, AnEmptyConfigurationKeepsTheSpellCheckFlag) {
  POSIX_HOST_ONLY();
  configure("checker\n;\n;\n;\n;\n");
  rewriteConfigurationInShell("");
  typeKeys({f10, "0", "Y"});
  EXPECT_EQ(runPennet(), 0);
  ASSERT_EQ(platform.children.size(), 2u);
  EXPECT_EQ(platform.children[1][1], "-c");
  EXPECT_TRUE(platform.children[1][2].starts_with("checker ")) << platform.children[1][2];
}

TEST_F(Restart, MovingToADirectoryWithoutConfigurationEndsWithTheNotice) {
  configure(allOff);
  testing_support::TempDir elsewhere;
  platform.onChild = [&](const std::vector<std::string>&) { platform.cwd = elsewhere.path().string(); };
  terminal.type(f10);
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(textAt(finalScreen(), 14, 13, 5), "N O  ");
  EXPECT_FALSE(dir.exists("reply.msg"));
}

}  // namespace
}  // namespace pennet_testing

namespace pennet_testing {
namespace {

// A signing of reply.msg that was cut short: the record the run wrote before touching the reply.
class CutShortSigning : public PennetRun {
 protected:
  CutShortSigning() {
    platform.environment["XDG_STATE_HOME"] = dir.file("state").string();
    configure(allOff);
    dir.write("reply.msg", words);
  }

  std::filesystem::path recordFile() const {
    struct stat status {};
    EXPECT_EQ(stat(dir.file("reply.msg").string().c_str(), &status), 0);
    const console::host::FileIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                                               static_cast<std::uint64_t>(status.st_ino)};
    return dir.file("state/pennet/" + console::recordNameOf(console::signingRecord, identity));
  }

  // The run was writing `signing` behind the words when it was stopped; the reply holds `left`.
  void cutShort(const std::string& left) {
    struct stat status {};
    ASSERT_EQ(stat(dir.file("reply.msg").string().c_str(), &status), 0);
    const std::string replyPath = dir.file("reply.msg").string();
    const auto size = static_cast<std::int64_t>(words.size());
    const std::string record = console::encodeRecord(console::recordOf(
        {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}, size, "",
        console::appendedTextOf(size, signing), replyPath));
    dir.write(recordFile().lexically_relative(dir.path()).string(), record);
    dir.write("reply.msg", left);
  }

  // The next run on a reply left as `changed` refuses it with error 58 and names the record.
  void expectRefused(const std::string& changed) {
    cutShort(changed);
    typeKeys({"3"});
    EXPECT_EQ(runPennet(), 255);
    EXPECT_EQ(reply(), changed);
    EXPECT_TRUE(std::filesystem::exists(recordFile()));
    EXPECT_NE(terminal.report().find("File already exists"), std::string::npos) << terminal.report();
    EXPECT_NE(terminal.report().find(recordFile().string() + " holds what the append overwrote"), std::string::npos)
        << terminal.report();
  }

  // The signing as far as the reply's first page boundary: where a write cut short may end.
  std::string cutAtAPage() const { return (words + signing).substr(0, console::appendPieceSize); }

  const std::string words = "Hello Bob,\n";
  const std::string signing = "-- \nAlice\n" + std::string(5000, 'x') + "\n*Pennet 2.0 * \n";
};

TEST_F(CutShortSigning, APartOfASignatureIsTakenAwayBeforeTheMenu) {
  POSIX_HOST_ONLY();
  cutShort(cutAtAPage());
  terminal.setInteractive(true);
  typeKeys({"0"});
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), words);
  EXPECT_FALSE(std::filesystem::exists(recordFile()));
}

TEST_F(CutShortSigning, TheMenuShowsWhatBecameOfTheSigning) {
  POSIX_HOST_ONLY();
  cutShort(cutAtAPage());
  terminal.setInteractive(true);
  Job job;
  runStage([&](Services& services) {
    finisher::startUpPass(services, job);
    finisher::mainMenu(services, job);
  });
  EXPECT_EQ(job.notice, "A signing of this reply was cut short: the reply is as it was before it.");
  EXPECT_NE(textAt(finalScreen(), 24, 1, 80).find(job.notice), std::string::npos) << textAt(finalScreen(), 24, 1, 80);
}

// Signed whole before the stop: nothing is signed again, the run goes on to the spell-check offer.
TEST_F(CutShortSigning, ASigningFoundWholeIsNotMadeAgain) {
  POSIX_HOST_ONLY();
  cutShort(words + signing);
  typeKeys({"3"});
  EXPECT_EQ(runPennet(), 0);
  EXPECT_EQ(reply(), words + signing);
  EXPECT_FALSE(std::filesystem::exists(recordFile()));
  EXPECT_NE(terminal.report().find("cut short after its last byte: the reply is signed."), std::string::npos);
}

TEST_F(CutShortSigning, AReplyChangedSinceIsRefusedAndKept) {
  POSIX_HOST_ONLY();
  expectRefused(words + signing.substr(0, 7) + " and a word of mine");
}

// A reply that ends inside a page of the signing was not left so by a write cut short: nothing
// tells it from one that a person changed since, so nothing is cut.
TEST_F(CutShortSigning, AReplyCutInsideAPageIsRefusedAndKept) {
  POSIX_HOST_ONLY();
  expectRefused((words + signing).substr(0, 5000));
}

}  // namespace
}  // namespace pennet_testing
