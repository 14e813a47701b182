/*
 * Checks the two steps from a typed DOS path to a host file. The first joins the path to the
 * current directory, puts it in capitals, resolves its dots and refuses bad names with an error
 * number. The second walks the full path through the host's folders, where names differing in case
 * can stand side by side, and picks one spelling for each part. The temporary folders therefore
 * need a file system that tells case apart.
 */
#include "console/dos_path.h"

#include <gtest/gtest.h>

#include "harness/temp_dir.h"

namespace {

using console::makeFullDosPath;

// An error of 0 means the path was accepted.
struct FullPathCase {
  const char* path;
  const char* currentDirectory;
  const char* full;  // empty when refused
  int error;
};

TEST(DosPath, MakesPathsFullOrRefusesThem) {
  // A drive letter without a backslash still starts in the current directory, so "c:reply.msg" in
  // C:\HOME is C:\HOME\REPLY.MSG. Going above the root is refused, not stopped at the root. A
  // foreign drive at the front gives 68, but a colon further in, as in "x\a:b", gives 64.
  const FullPathCase cases[] = {
      {"reply.msg", "C:\\HOME\\ALICE", "C:\\HOME\\ALICE\\REPLY.MSG", 0},
      {"\\var\\spool\\r.txt", "C:\\HOME", "C:\\VAR\\SPOOL\\R.TXT", 0},
      {"c:reply.msg", "C:\\HOME", "C:\\HOME\\REPLY.MSG", 0},
      {"C:\\\\HOME\\\\PENNET.CFG", "C:\\", "C:\\HOME\\PENNET.CFG", 0},
      {"..\\bob\\.\\x", "C:\\HOME\\ALICE", "C:\\HOME\\BOB\\X", 0},
      {"..", "C:\\HOME", "C:\\", 0},
      {"my.long.reply.message", "C:\\", "C:\\MY.LONG.REPLY.MESSAGE", 0},
      {"a/b", "C:\\", "C:\\A\\B", 0},
      {"\\..", "C:\\HOME", "", 64},
      {"D:\\REPLY.MSG", "C:\\", "", 68},
      {"a:b", "C:\\", "", 68},
      {"x\\a:b", "C:\\", "", 64},
      {"a\x1f", "C:\\", "", 64},
      {"\"", "C:\\", "", 64}, {"+", "C:\\", "", 64}, {",", "C:\\", "", 64}, {";", "C:\\", "", 64},
      {"<", "C:\\", "", 64}, {"=", "C:\\", "", 64}, {">", "C:\\", "", 64}, {"[", "C:\\", "", 64},
      {"]", "C:\\", "", 64}, {"|", "C:\\", "", 64},
      // The current directory's own characters are never refused, also when spelled out.
      {"C:\\HOME\\C++\\PENNET.CFG", "C:\\HOME\\C++", "C:\\HOME\\C++\\PENNET.CFG", 0},
      {"\\home\\c++\\x", "C:\\HOME\\C++", "C:\\HOME\\C++\\X", 0},
      {"C:\\HOME\\C++\\A+B", "C:\\HOME\\C++", "", 64},
      {"C:\\HOME\\C++X\\Y", "C:\\HOME\\C++", "", 64},
      {"C:\\OTHER\\C++\\X", "C:\\HOME", "", 64},
      {"", "C:\\HOME", "C:\\HOME", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.currentDirectory);
    console::FullDosPath result = makeFullDosPath(c.path, c.currentDirectory);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.path, c.full);
  }
}

TEST(DosPath, FullPathsOpenUpToTheHostsOwnLimit) {
  const std::size_t longest = console::longestFullDosPath();
  // The bound makes sure that the loop below adds at least one folder.
  ASSERT_GT(longest, 600u);
  std::string directory = "C:";
  while (directory.size() + 201 < longest) directory += "\\" + std::string(200, 'D');
  // The loop leaves room for a name of at most 200 characters. With a limit of 1000 the directory
  // grows from 2 to 806 in steps of 201, and the name gets 1000 - 806 - 1 = 193, the 1 being the
  // backslash.
  const std::string name(longest - directory.size() - 1, 'N');
  EXPECT_EQ(makeFullDosPath(name, directory).path.size(), longest);
  const console::FullDosPath refused = makeFullDosPath(name + "N", directory);
  EXPECT_EQ(refused.error, 64);
  EXPECT_EQ(refused.detail, "Path longer than the system takes: " + std::to_string(longest + 1) + " characters.");
}

TEST(DosPath, HostDirectoriesTakeTheDosForm) {
  EXPECT_EQ(console::dosDirectoryOf("/home/alice/mail"), "C:\\HOME\\ALICE\\MAIL");
  EXPECT_EQ(console::dosDirectoryOf("/"), "C:\\");
}

TEST(DosPath, ResolvesPartsWithoutRegardToCase) {
  testing_support::TempDir dir;
  dir.write("Mail/Reply.MSG", "");
  dir.write("Mail/reply.msg", "");
  dir.write("Mail/NOTES", "");
  dir.write("Mail/notes", "");
  dir.write("plain", "");
  std::string base = console::dosDirectoryOf(dir.path().string());
  std::string host = dir.path().string();

  dir.write("Here/x", "");
  dir.write("HERE/x", "");

  // The working directory defaults to the root, which favours no spelling of the folders below it.
  struct Case {
    std::string dos;
    std::string host;
    bool directoryMissing;
    bool lastPartFound;
    std::string workingDirectory = "/";
  };
  // Capital letters sort before small ones, so Reply.MSG comes before reply.msg when neither is
  // exact. A missing folder keeps the capitals asked for while the last part turns to lower case.
  // A plain file in a folder's place counts as a missing directory.
  const Case cases[] = {
      {base + "\\MAIL\\REPLY.MSG", host + "/Mail/Reply.MSG", false, true},  // first in byte order
      {base + "\\MAIL\\NOTES", host + "/Mail/NOTES", false, true},          // the exact spelling
      {base + "\\MAIL\\NEW.MSG", host + "/Mail/new.msg", false, false},     // created in lower case
      {base + "\\NODIR\\X.MSG", host + "/NODIR/x.msg", true, false},
      {base + "\\PLAIN\\X", host + "/plain/x", true, false},
      {"C:\\", "/", false, true},
      // The current directory is the host's own spelling, never a twin of it.
      {base + "\\HERE\\X", host + "/HERE/x", false, true},
      {base + "\\HERE\\X", host + "/Here/x", false, true, host + "/Here"},
      {base + "\\HERE", host + "/Here", false, true, host + "/Here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos + " in " + c.workingDirectory);
    console::HostPath result = console::resolveHostPath(c.dos, c.workingDirectory);
    EXPECT_EQ(result.path, c.host);
    EXPECT_EQ(result.directoryMissing, c.directoryMissing);
    EXPECT_EQ(result.lastPartFound, c.lastPartFound);
  }
}

}  // namespace
