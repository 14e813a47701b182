// pennet-check run as a user runs it, through pipes: its exact report on a fixture set-up with one
// fault in each file, nothing wrong in the bundled examples, and the set-ups it cannot read.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness/program_run.h"
#include "harness/temp_dir.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::TempDir;

const std::string fixtureDir = CHECKER_FIXTURE_DIR "/fixture";

// pennet-check with PENNET_HOME set to `home` (unless it is empty) and PATH a plain one unless
// given; started by `starter` when one is given.
ProgramResult runCheck(const std::string& home, testing_support::Environment environment = {},
                       std::vector<std::string> arguments = {}, const std::string& workingDirectory = {},
                       std::vector<std::string> starter = {}) {
  ProgramOptions options;
  options.argv = std::move(starter);
  options.argv.push_back(PENNET_CHECK_BINARY);
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.workingDirectory = workingDirectory;
  if (!home.empty()) environment["PENNET_HOME"] = home;
  if (!environment.contains("PATH")) environment["PATH"] = "/usr/bin:/bin";
  options.environment = environment;
  return runProgram(options);
}

// `expected` with `line` put in front of the first line that begins with `before`.
std::string withLineBefore(const std::string& expected, const std::string& before, const std::string& line) {
  const std::size_t at = expected.find("\n" + before);
  return expected.substr(0, at + 1) + line + "\n" + expected.substr(at + 1);
}

struct FixtureCase {
  const char* name;
  const char* replyCharset;  // nullptr: unset
  std::string expected;
};

TEST(PennetCheck, ReportsEachFaultOfTheFixtureExactly) {
  const std::string base = testing_support::readFileBytes(CHECKER_FIXTURE_DIR "/fixture.expected");
  const FixtureCase cases[] = {
      {"reply charset unset", nullptr, base},
      // The UTF-8 pi of PENNET.009 becomes byte 0xE3 once the reply is written in code page 437.
      {"reply in code page 437", "cp437",
       withLineBefore(base, "PENNET.001: note", "PENNET.009:2: byte 0xE3 (\xcf\x80 in code page 437) ends the line in a QWK packet")},
      {"reply in Latin-1", "latin1", base},
      {"unknown reply charset", "ebcdic",
       withLineBefore(base, "PENNET.002", "PENNET_REPLY_CHARSET: \"ebcdic\" is not cp437, latin1 or utf-8: signatures are copied byte for byte")},
  };
  for (const auto& c : cases) {
    testing_support::Environment environment;
    if (c.replyCharset) environment["PENNET_REPLY_CHARSET"] = c.replyCharset;
    const ProgramResult result = runCheck(fixtureDir, environment);
    EXPECT_EQ(result.status, 1) << c.name << result.errors;
    EXPECT_EQ(result.output, c.expected) << c.name;
    EXPECT_EQ(result.errors, "") << c.name;
  }
}

TEST(PennetCheck, FindsNothingWrongInTheBundledExamples) {
  TempDir stub;
  for (const char* program : {"pennet-spell", "aspell"}) {
    stub.write(program, "#!/bin/sh\n");
    std::filesystem::permissions(stub.file(program), std::filesystem::perms::owner_all);
  }
  for (const char* charset : {"", "cp437", "latin1", "utf-8"}) {
    const ProgramResult result = runCheck(EXAMPLES_DIR, {{"PATH", stub.path().string() + ":/usr/bin:/bin"}, {"PENNET_REPLY_CHARSET", charset}});
    EXPECT_EQ(result.status, 0) << charset;
    EXPECT_EQ(result.output,
              "PENNET.001: note: the keys 4 to 9, B to Z have no signature file of their own and sign with PENNET.001\n")
        << charset;
  }
}

// pennet-spell on line 1 runs the checker named behind it: both must be found.
TEST(PennetCheck, TheCheckerBehindPennetSpellIsLookedForToo) {
  TempDir stub;
  stub.write("pennet-spell", "#!/bin/sh\n");
  std::filesystem::permissions(stub.file("pennet-spell"), std::filesystem::perms::owner_all);
  TempDir home;
  home.write("PENNET.001", "-- \nAlice\n");
  for (const std::string& line1 : {std::string("pennet-spell no-such-checker -c"), stub.file("pennet-spell").string() + " no-such-checker"}) {
    home.write("PENNET.CFG", line1 + "\n;\n;\n;\n;\n");
    const ProgramResult result = runCheck(home.path().string(), {{"PATH", stub.path().string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.status, 1) << line1;
    EXPECT_TRUE(result.output.starts_with("PENNET.CFG:1: the spell checker \"no-such-checker\" is not found on PATH\nPENNET.001: note"))
        << result.output;
  }
}

// The index lists every key of the example set-up once, in menu order, within 80 columns; the
// bundled pennet3.lst is that index.
TEST(PennetCheckIndex, ListsEveryKeyOfTheExamples) {
  const ProgramResult result = testing_support::runProgram({.argv = {PENNET_CHECK_BINARY, "--index"}, .environment = {{"PENNET_HOME", EXAMPLES_DIR}}});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, testing_support::readFileBytes(EXAMPLES_DIR "/pennet3.lst"));
  std::istringstream rows(result.output);
  std::string row;
  std::getline(rows, row);
  EXPECT_EQ(row, "The signature keys, as pennet-check --index found them");
  const std::string keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char key : keys) {
    ASSERT_TRUE(std::getline(rows, row)) << key;
    EXPECT_LE(row.size(), 80u) << row;
    EXPECT_EQ(row.front(), key);
    const bool own = std::string("123A").find(key) != std::string::npos;
    EXPECT_EQ(row.substr(3), own ? std::string("PENNET.00") + key + "  " + (key == '3' ? "Cheers," : key == 'A' ? "Alice" : key == '2' ? "Alice Example, Mail Desk" : "Alice Example")
                                 : "falls back to PENNET.001  Alice Example")
        << row;
  }
  EXPECT_FALSE(std::getline(rows, row));
}

// A long first line is cut to the row's 80 columns, UTF-8 characters counted as one; blank lines
// and the sig-dash are passed over; a missing fallback is named.
TEST(PennetCheckIndex, RowsStayWithinEightyColumns) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  home.write("PENNET.002", "\n  \n-- \n" + std::string(100, 'x') + "\n");
  home.write("PENNET.003", "-- \n\xc3\xa9" + std::string(100, 'y') + "\n");
  home.write("PENNET.004", "\n-- \n");
  const ProgramResult result = testing_support::runProgram({.argv = {PENNET_CHECK_BINARY, "--index"}, .environment = {{"PENNET_HOME", home.path().string()}}});
  ASSERT_EQ(result.status, 0) << result.errors;
  std::istringstream rows(result.output);
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[1], "1  PENNET.001, which is missing");
  EXPECT_EQ(lines[2], "2  PENNET.002  " + std::string(80 - 15, 'x'));
  EXPECT_EQ(lines[3], "3  PENNET.003  \xc3\xa9" + std::string(80 - 16, 'y'));
  EXPECT_EQ(lines[4], "4  PENNET.004  (no text)");
  EXPECT_EQ(lines[5], "5  falls back to PENNET.001, which is missing");
}

// --index FILE writes the list file, and replaces it when it is an index, never a list of the
// user's own.
TEST(PennetCheckIndex, WritesAListFileAndReplacesOnlyItsOwn) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  home.write("PENNET.001", "-- \nAlice\n");
  const auto index = [&] {
    return testing_support::runProgram({.argv = {PENNET_CHECK_BINARY, "--index", "pennet3.lst"}, .environment = {{"PENNET_HOME", home.path().string()}}});
  };
  ASSERT_EQ(index().status, 0);
  EXPECT_TRUE(home.read("pennet3.lst").starts_with("The signature keys, as pennet-check --index found them\n1  PENNET.001  Alice\n"));
  home.write("PENNET.001", "-- \nBob\n");
  ASSERT_EQ(index().status, 0);
  EXPECT_NE(home.read("pennet3.lst").find("1  PENNET.001  Bob\n"), std::string::npos);
  home.write("pennet3.lst", "My own list\n");
  const ProgramResult refused = index();
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("pennet3.lst is a list of your own"), std::string::npos) << refused.errors;
  EXPECT_EQ(home.read("pennet3.lst"), "My own list\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 3);
}

TEST(PennetCheck, MissingFallbackSignatureIsAFault) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  home.write("pennet.002", "-- \nBob\n");
  const ProgramResult result = runCheck(home.path().string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "PENNET.001: missing: ENTER and the keys 1, 3 to Z show \"Where the heck is:\" and leave the reply unsigned\n");
}

// The spell checker's program as the shell finds it: on PATH, by its path, or in double quotes
// with blanks in its path.
TEST(PennetCheck, FindsTheSpellCheckerAsTheShellDoes) {
  TempDir tools;
  tools.write("my speller", "#!/bin/sh\n");
  std::filesystem::permissions(tools.file("my speller"), std::filesystem::perms::owner_all);
  tools.write("plain", "not executable\n");
  const std::string dir = tools.path().string();
  const struct {
    std::string line1;
    bool found;
  } cases[] = {
      {"\"" + dir + "/my speller\" -c", true},
      {"  \"" + dir + "/my speller\"", true},
      {dir + "/my speller -c", false},
      {"\"" + dir + "/plain\"", false},
      {"plain -c", false},
  };
  for (const auto& c : cases) {
    TempDir home;
    home.write("PENNET.CFG", c.line1 + "\n;\n;\n;\n;\n");
    home.write("PENNET.001", "sig\n");
    const ProgramResult result = runCheck(home.path().string(), {{"PATH", dir + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.status, c.found ? 0 : 1) << c.line1 << "\n" << result.errors;
    EXPECT_EQ(result.output.find("is not found on PATH") == std::string::npos, c.found) << c.line1 << "\n" << result.output;
  }
}

// What is no fault: a DOS end-of-file mark, tabs, a UTF-8 line whose bytes but not characters
// pass 79, the sig-dash with its blank, four lines after it.
TEST(PennetCheck, HarmlessSignatureFindsNothing) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  std::string wide = "\t";
  for (int i = 0; i < 70; ++i) wide += "\xc3\xa9";
  home.write("PENNET.001", "-- \r\nAlice\r\n" + wide + "\r\nthree\r\nfour\r\n\x1a\r\n" + std::string(1, '\0'));
  const ProgramResult result = runCheck(home.path().string());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "PENNET.001: note: the keys 2 to Z have no signature file of their own and sign with PENNET.001\n");
}

// The stamp line is never converted: UTF-8 words for it bite once the reply has another charset.
TEST(PennetCheck, Utf8StampWordsInAReplyOfAnotherCharsetAreAFault) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\nTIME=\xc3\xa0 \nTEXT= sign\xc3\xa9\n;\n");
  home.write("PENNET.001", "-- \nAlice\n");
  const std::string keysNote =
      "PENNET.001: note: the keys 2 to Z have no signature file of their own and sign with PENNET.001\n";
  const ProgramResult unset = runCheck(home.path().string());
  EXPECT_EQ(unset.status, 0);
  EXPECT_EQ(unset.output, keysNote);
  const ProgramResult latin1 = runCheck(home.path().string(), {{"PENNET_REPLY_CHARSET", "latin1"}});
  EXPECT_EQ(latin1.status, 1);
  EXPECT_EQ(latin1.output,
            "PENNET.CFG:3: UTF-8 text goes into the stamp line as it stands, not in the reply's charset (latin1)\n"
            "PENNET.CFG:4: UTF-8 text goes into the stamp line as it stands, not in the reply's charset (latin1)\n" +
                keysNote);
  EXPECT_EQ(runCheck(home.path().string(), {{"PENNET_REPLY_CHARSET", "utf-8"}}).status, 0);
}

TEST(PennetCheck, SetUpThatCannotBeReadEndsWithStatusTwo) {
  TempDir empty;
  ProgramResult result = runCheck(empty.path().string());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "pennet-check: no PENNET.CFG in " + empty.path().string() + "\n");

  result = runCheck((empty.path() / "gone").string());
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("cannot read the directory"), std::string::npos) << result.errors;

  result = runCheck(fixtureDir, {}, {"extra"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("Usage: pennet-check"), std::string::npos);
}

// Only regular files of a bounded size are read, as PENNET reads its own: a device, a FIFO or a
// huge file is reported at once instead of read without end.
struct UnfitFileCase {
  const char* name;
  const char* file;
  void (*make)(const std::string& path);
  int status;
  std::string output, errors;  // "@" stands for the set-up's directory
};

void PrintTo(const UnfitFileCase& c, std::ostream* out) { *out << c.name; }

void linkToZeros(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }
void makeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
void makeFiftyMegabytes(const std::string& path) {
  std::ofstream{path};
  std::filesystem::resize_file(path, 50 << 20);
}

const std::string otherKeysNote = "PENNET.001: note: the keys 2 to Z have no signature file of their own and sign with PENNET.001\n";

class PennetCheckUnfitFile : public ::testing::TestWithParam<UnfitFileCase> {};

TEST_P(PennetCheckUnfitFile, IsReportedInsteadOfRead) {
  const UnfitFileCase& c = GetParam();
  TempDir home;
  for (const char* name : {"PENNET.CFG", "PENNET.001"}) {
    if (name != std::string_view(c.file)) home.write(name, ";\n;\n;\n;\n;\n");
  }
  c.make(home.file(c.file).string());
  const ProgramResult result = runCheck(home.path().string());
  auto withDirectory = [&](std::string text) {
    if (std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, home.path().string());
    return text;
  };
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.output, withDirectory(c.output));
  EXPECT_EQ(result.errors, withDirectory(c.errors));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PennetCheckUnfitFile,
    ::testing::Values(
        UnfitFileCase{"DeviceAsSignature", "PENNET.001", linkToZeros, 1,
                      "PENNET.001: cannot be read (Path/File access error): PENNET ends with an error when this signature is chosen\n" +
                          otherKeysNote, ""},
        UnfitFileCase{"FifoAsSignature", "PENNET.001", makeFifo, 1,
                      "PENNET.001: cannot be read (Path/File access error): PENNET ends with an error when this signature is chosen\n" +
                          otherKeysNote, ""},
        UnfitFileCase{"FiftyMegabyteSignature", "PENNET.001", makeFiftyMegabytes, 1,
                      "PENNET.001: is 52428800 bytes, more than the 1048576 that pennet-check reads\n" + otherKeysNote, ""},
        UnfitFileCase{"FifoAsConfiguration", "PENNET.CFG", makeFifo, 2, "",
                      "pennet-check: PENNET.CFG cannot be read (Path/File access error) in @\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Without PENNET_HOME: the current directory when PENNET runs there, else the user's directory.
TEST(PennetCheck, WithoutPennetHomeFindsTheSetUpWherePennetRuns) {
  TempDir user, elsewhere;
  user.write(".config/pennet/PENNET.CFG", ";\n;\n;\n;\n;\n");
  user.write(".config/pennet/PENNET.001", "--\n");
  const testing_support::Environment environment{{"HOME", user.path().string()}, {"XDG_CONFIG_HOME", ""}};
  ProgramResult result = runCheck("", environment, {}, elsewhere.path().string());
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_EQ(result.output.rfind("PENNET.001:1: a bare \"--\"", 0), 0u) << result.output;

  result = runCheck("", environment, {}, fixtureDir);
  EXPECT_EQ(result.output, testing_support::readFileBytes(CHECKER_FIXTURE_DIR "/fixture.expected"));

  // A current directory that cannot be listed shows no PENNET.CFG: the user's directory is checked.
  // Root lists every directory unless it gives up that power, as setpriv lets it.
  std::vector<std::string> starter;
  if (geteuid() == 0) starter = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
  std::filesystem::permissions(elsewhere.path(), std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
  result = runCheck("", environment, {}, elsewhere.path().string(), starter);
  std::filesystem::permissions(elsewhere.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_EQ(result.output.rfind("PENNET.001:1: a bare \"--\"", 0), 0u) << result.output;
}

// Of two signature files whose names differ only in case, pennet-check reads the one PENNET signs
// with: the first in byte order.
TEST(PennetCheck, ReadsTheSignatureThatPennetSignsWith) {
  TempDir home;
  home.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
  home.write("pennet.001", "--\nthe second in byte order\n");
  home.write("Pennet.001", "--\nthe first in byte order\n");
  home.write("reply.txt", "Hi\n");
  const ProgramResult signing =
      testing_support::runProgram({.argv = {PENNET_BINARY, "reply.txt"}, .workingDirectory = home.path().string(), .input = "1"});
  ASSERT_EQ(signing.status, 0) << signing.errors;
  EXPECT_NE(home.read("reply.txt").find("the first in byte order"), std::string::npos) << home.read("reply.txt");
  const ProgramResult result = runCheck(home.path().string());
  EXPECT_EQ(result.output.rfind("Pennet.001:1: a bare \"--\"", 0), 0u) << result.output;
}

}  // namespace
