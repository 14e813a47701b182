// Files, paths and the file probe on the Windows host: the native file API under the DOS rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/screen_and_keyboard.h"
#include "console/dos_path.h"
#include "console/files.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/system.h"
#include "console/windows/wide_text.h"
#include "console/windows/platform.h"
#include "tests/support/raised_error.h"
#include "harness/temp_dir.h"

namespace {

using testing_support::raisedError;

// The files are real ones in a temporary directory, while the console and the environment are in
// memory. Members are constructed in the order they are declared, and the later ones take earlier
// ones as arguments: files needs platform, screenAndKeyboard needs terminal, and system needs
// three of them. Keep that order.
class WindowsFiles : public ::testing::Test {
 protected:
  WindowsFiles() { platform.cwd = dir.path().string(); }

  // dosDirectoryOf leaves no final backslash except on a root such as C:\, so one is added here
  // before the name.
  std::string dosPath(std::string_view name) const { return console::dosDirectoryOf(platform.cwd) + "\\" + std::string(name); }

  testing_support::TempDir dir;
  console::MemoryPlatform platform;
  console::Files files{platform};
  console::MemoryTerminal terminal;
  console::ScreenAndKeyboard screenAndKeyboard{terminal};
  console::System system{screenAndKeyboard, files, platform};
};

struct AppendCase {
  const char* name;
  // An empty text before means that there is no file at all, not a file of zero bytes.
  std::string before, after;
};

TEST_F(WindowsFiles, AppendedLinesEndAsTheFileDoesAndWithCrLfWhereItHasNoLineEnd) {
  const AppendCase cases[] = {
      {"a new file", "", "line\r\n"},
      {"a line without its end", "Hi", "Hiline\r\n"},
      {"CR LF lines", "Hi\r\n", "Hi\r\nline\r\n"},
      {"LF lines keep LF", "Hi\n", "Hi\nline\n"},
      {"over a Ctrl-Z end mark", "Hi\r\n\x1a", "Hi\r\nline\r\n"},
  };
  for (const AppendCase& c : cases) {
    if (c.before.empty()) {
      std::error_code ignored;
      // The case before leaves its file behind, so it has to go for a new file to be tested. The
      // error code keeps a file that is already absent from throwing.
      std::filesystem::remove(dir.file("reply.msg"), ignored);
    } else {
      dir.write("reply.msg", c.before);
    }
    // The bare name in capitals is resolved against the platform's current directory and meets
    // reply.msg there, since Windows ignores case in file names.
    files.openForAppending("REPLY.MSG", 2);
    files.writeLine(2, "line");
    // Closing frees number 2 for the next case and comes before the bytes are compared.
    files.closeFile(2);
    EXPECT_EQ(dir.read("reply.msg"), c.after) << c.name;
  }
}

TEST_F(WindowsFiles, ReadsLinesThroughTheNativeApi) {
  // The literal is split because \x1aD would be read as one hexadecimal escape. The D behind the
  // Ctrl-Z must never be seen: the file ends there for the reader.
  dir.write("in.txt", "A\r\nB\nC\x1a" "D");
  files.openForReading(dosPath("IN.TXT"), 1);
  EXPECT_EQ(files.readLine(1), "A");
  EXPECT_EQ(files.readLine(1), "B");
  EXPECT_EQ(files.readLine(1), "C");
  EXPECT_TRUE(files.atEndOfFile(1));
  // Byte positions count from 1: A, CR and LF are bytes 1 to 3, so byte 4 is the B. The seek also
  // has to lead back from the end of the file.
  files.seekToByte(1, 4);
  EXPECT_EQ(files.readLine(1), "B");
}

// A drive letter that names no drive here.
char missingDrive() {
  // Bit 0 of the mask stands for A, so Q is tested as bit 16.
  DWORD drives = GetLogicalDrives();
  for (char drive = 'Q'; drive <= 'Y'; ++drive) {
    if (!(drives & (1u << (drive - 'A')))) return drive;
  }
  return 'B';
}

TEST_F(WindowsFiles, WindowsErrorsBecomeTheRunTimeErrors) {
  dir.write("locked.txt", "x");
  // The share mode 0 denies every other open while this handle lives, which is what the case
  // expecting error 70 relies on.
  HANDLE locked = CreateFileW(console::windows::wideOf(dosPath("LOCKED.TXT")).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the lock that case would fail for a reason that has nothing to do with the code under
  // test.
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  std::filesystem::create_directory(dir.file("sub"));
  // A missing last name gives 53, but a missing directory on the way to it gives 76, also when the
  // file is opened for appending.
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing file", dosPath("NONE.TXT"), 53},
      {"missing directory", dosPath("NODIR\\NONE.TXT"), 76},
      {"a directory", dosPath("SUB"), 75},
      {"a file another program holds", dosPath("LOCKED.TXT"), 70},
      {"a drive that does not exist", std::string(1, missingDrive()) + ":\\X.TXT", 68},
  };
  for (const auto& c : cases) EXPECT_EQ(raisedError([&] { files.openForReading(c.path, 1); }), c.error) << c.name;
  EXPECT_EQ(raisedError([&] { files.openForAppending(dosPath("NODIR\\NEW.TXT"), 2); }), 76);
  CloseHandle(locked);
}

// The mask follows DOS: 1 is read-only, 2 hidden and 4 system, so 7 finds the hidden file and 0
// does not. The directory bit, 16, is not in 7, which is why the folder is not found.
TEST_F(WindowsFiles, TheProbeIsFindFirstWithTheAttributeMask) {
  dir.write("hidden.txt", "x");
  SetFileAttributesW(console::windows::wideOf(dosPath("HIDDEN.TXT")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  dir.write("plain.msg", "x");
  std::filesystem::create_directory(dir.file("folder"));
  EXPECT_TRUE(system.fileExists(dosPath("HIDDEN.TXT"), 7));
  EXPECT_FALSE(system.fileExists(dosPath("HIDDEN.TXT"), 0));
  EXPECT_TRUE(system.fileExists(dosPath("PLAIN.MSG"), 0));
  EXPECT_TRUE(system.fileExists(dosPath("*.MSG"), 7));
  EXPECT_TRUE(system.fileExists("plain.msg", 7)) << "relative to the current directory";
  EXPECT_FALSE(system.fileExists(dosPath("FOLDER"), 7));
  EXPECT_FALSE(system.fileExists(dosPath("NODIR\\PLAIN.MSG"), 7));
  EXPECT_FALSE(system.fileExists(std::string(1, missingDrive()) + ":\\PLAIN.MSG", 7));
}

// Past MAX_PATH the file calls take the long-path form: a reply 600 characters deep is created,
// appended to, read and found by the probe.
TEST_F(WindowsFiles, PathsLongerThanMaxPathOpen) {
  std::string folder = dir.path().string();
  // Each turn adds 101 characters, so the loop ends with a path of 600 to 700. The levels are made
  // one at a time because CreateDirectoryW creates only the last one.
  while (folder.size() < 600) {
    folder += "\\" + std::string(100, 'd');
    ASSERT_TRUE(CreateDirectoryW(console::windows::widePathOf(folder).c_str(), nullptr)) << folder.size();
  }
  const std::string reply = console::toCapitals(folder) + "\\REPLY.MSG";
  files.openForAppending(reply, 2);
  files.writeLine(2, "signed");
  files.closeFile(2);
  EXPECT_TRUE(system.fileExists(reply, 7));
  files.openForReading(reply, 1);
  EXPECT_EQ(files.readLine(1), "signed");
  files.closeFile(1);
  EXPECT_TRUE(DeleteFileW(console::windows::widePathOf(reply).c_str()));
  // Cleans up from the deepest level, as RemoveDirectoryW takes only an empty directory. Each turn
  // cuts the last backslash and name until the path is as short as the test's own directory.
  for (; folder.size() > dir.path().string().size(); folder.erase(folder.rfind('\\'))) {
    RemoveDirectoryW(console::windows::widePathOf(folder).c_str());
  }
}

TEST(WindowsPaths, TheCurrentDirectoryIsTheHostsInCapitals) {
  testing_support::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  console::windows::WindowsPlatform platform;
  const std::string host = platform.workingDirectory();
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before dir goes out of scope; Windows does not remove a directory that is a process's current
  // one.
  std::filesystem::current_path(previous);
  EXPECT_EQ(console::dosDirectoryOf(host), console::toCapitals(dir.path().string()));
  EXPECT_EQ(console::dosDirectoryOf("C:\\"), "C:\\");
  EXPECT_EQ(console::dosDirectoryOf("d:\\Mail\\"), "D:\\MAIL");
}

TEST(WindowsPaths, DriveLettersAreRealDrives) {
  EXPECT_EQ(console::makeFullDosPath("c:\\mail\\reply.msg", "D:\\WORK").path, "C:\\MAIL\\REPLY.MSG");
  EXPECT_EQ(console::makeFullDosPath("\\reply.msg", "D:\\WORK").path, "D:\\REPLY.MSG");
  EXPECT_EQ(console::makeFullDosPath("reply.msg", "D:\\WORK").path, "D:\\WORK\\REPLY.MSG");
  EXPECT_EQ(console::makeFullDosPath(std::string(1, missingDrive()) + ":X", "C:\\").error, 68);
  // Another drive that exists: a path without a backslash goes to that drive's own directory.
  console::FullDosPath onC = console::makeFullDosPath("C:REPLY.MSG", "Z:\\ELSEWHERE");
  EXPECT_EQ(onC.error, 0);
  // What lies between the drive and the name depends on the current directory of drive C: on this
  // machine, so only the two ends can be checked.
  EXPECT_TRUE(onC.path.starts_with("C:\\") && onC.path.ends_with("\\REPLY.MSG")) << onC.path;
}

}  // namespace
