// The face of the host toward the portable machine: the few calls on the host's file system that
// the DOS file rules are built on, the host side of the system services, and the terminal of this
// process. Each host (console/posix/, console/windows/) implements all of it; failures come back
// as run-time error numbers (0 for none), mapped from the host's own error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_path.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "console/text.h"

namespace console {

// The terminal of this process: the real one when standard input and output are terminals, else
// the scripted stand-in (keys from standard input, the last screen as text on standard output).
std::unique_ptr<Terminal> openProcessTerminal();

}  // namespace console

namespace console::host {

// Files.

// A host file descriptor or handle, as the host's calls take it.
using FileHandle = std::intptr_t;

struct OpenedFile {
  FileHandle handle = 0;
  int error = 0;         // 0 when the file is open
  bool regular = true;  // false for a device, which keeps nothing to put back
};

enum class Access { reading, readingAndWriting };

// Opens an existing regular file: a directory, a device or a FIFO is error 75, at once. A missing
// file is error 53, or 76 when a directory of its path is missing.
OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing);
// Creates a missing file with normal attributes, open for reading and writing.
OpenedFile createHostFile(const std::string& hostPath);
// The handle is gone afterwards, whatever the answer.
int closeHostFile(FileHandle file);
// A handle of its own on the same open file: it stays open when the first one is closed.
int duplicateHostFile(FileHandle file, FileHandle& copy);
// Everything written to the file is on the disk.
int syncHostFile(FileHandle file);
// Takes the lock that appenders of the file share, without waiting: `locked` false when another
// holds it. Where the host can, only a handle open for writing takes it, so a program that may
// only read the file cannot hold it. On a file system without locks the file stays unlocked and
// `locked` is true: the append goes on. Closing the handle releases it.
int tryLockHostFile(FileHandle file, bool& locked);
// A new file (error 58 when the name exists) holding the bytes, on the disk; none on a failure.
int writeNewHostFile(const std::string& hostPath, std::string_view bytes);
int removeHostFile(const std::string& hostPath);

// What tells one file from every other on the host, whatever its names (hard links, renames).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
int hostFileIdentity(FileHandle file, FileIdentity& identity);

// Where this user's state file of that name lies: in a folder that only the user may write to,
// made when it is missing (POSIX: ${XDG_STATE_HOME:-~/.local/state}/pennet; Windows:
// %LOCALAPPDATA%\pennet). Nothing when the host gives the user no such place (no home, or one
// that cannot take the folder); a folder there that others may write to sets the failure.
std::optional<std::string> userStateFile(Platform& platform, std::string_view name, int& failure);
// The file holds the pieces one after the other and nothing else, on the disk, its name included:
// a new version is written beside it, synced and renamed over it, and the folder is synced.
int writeHostFileDurably(const std::string& hostPath, std::initializer_list<std::string_view> pieces);

// Reads up to `size` bytes at the offset, fewer only at the end of the file.
int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got);
// Writes every byte at the offset; a short write is error 61.
int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset);
int hostFileSize(FileHandle file, std::int64_t& size);
// The file ends at `size` bytes.
int truncateHostFile(FileHandle file, std::int64_t size);

// A text from the host (a directory's name) as code page 437 cells for the screen: read in the
// locale's charset, a character that code page 437 lacks as the stand-in.
Text screenCellsOf(std::string_view hostText);

// The line end for appending to a file that holds none yet: the host's own text line end.
Text defaultLineEnd();

// Where this host keeps a user's settings: the folder that programs' settings go into, and an older
// place of the PENNET directory that keeps working while the newer one is missing (see each host).
struct SettingsPlaces {
  std::optional<std::string> settings;
  std::optional<std::string> older;
};
SettingsPlaces settingsPlaces(Platform& platform);
// Where the user's PENNET directory is looked for, in the host's own notation, for usage texts.
std::string_view userDirectoryPlaces();

// Host paths: a name in a directory, whether a path is absolute, whether it is a directory.
std::string joinHostPath(const std::string& directory, std::string_view name);
bool isAbsoluteHostPath(std::string_view path);
bool isHostDirectory(const std::string& path);
// Makes the directory and the missing ones on its way.
int makeHostDirectories(const std::string& path);
// The names of the regular files in a directory, in byte order; a directory that cannot be read
// sets the failure's run-time error number.
std::vector<std::string> regularFilesIn(const std::string& directory, int& failure);
// Gives the file a new name, replacing a file of that name.
int renameHostFile(const std::string& from, const std::string& to);
// A file's modification time in whole seconds since 1970, and setting it.
std::optional<std::int64_t> modifiedSecond(const std::string& hostPath);
int setModifiedSecond(const std::string& hostPath, std::int64_t second);

// Stops from outside for a program without a terminal of its own, recorded as a terminal's
// programs record them: SIGHUP, SIGTERM, SIGINT and SIGQUIT on POSIX, the console's Ctrl-C, closing
// and log-off on Windows. stopSignal() then gives the first that came (a signal number), else 0.
void watchForStops();
int stopSignal();

// The arguments, working directory, environment, clock and children of this process.
std::unique_ptr<Platform> openProcessPlatform(int argc, char** argv);
// After a stop from outside that ends with a core dump (SIGQUIT on POSIX), the program, its
// terminal restored and its files closed, ends by that signal; after any other end this returns.
void endAsTheStopSignalWould();

// True when the system's shell would find the program to start: a name with a directory part as
// it stands, else in the directories of the search path (a PATH value), as each host searches it.
bool programFound(const std::string& program, const std::string& pennetDirectory, const std::string& searchPath);

// The companions beside the DOS programs: their own path, their children, their words to the user.

// The path of this program, from its argv[0] where the host has nothing better.
std::string ownProgramPath(const char* argv0);
// The file name of one of the installation's programs ("pennet": "pennet.exe" on Windows).
std::string programFileName(std::string_view program);
// The editor for a user who names none.
std::string_view defaultEditor();
// True when the directory is one of the search path's (a PATH value).
bool onSearchPath(const std::string& directory, const std::string& searchPath);
// How to add the directory to the search path, in lines for the user.
std::string searchPathAdvice(const std::string& directory);
// Runs the program (found as the system's shell finds it) with these arguments in the directory
// (empty: the current one) and waits, while interrupts from the keyboard are the child's: its exit
// status (128 and the signal's number for a POSIX child that a signal ended), or none when it
// cannot start.
std::optional<int> runAndWait(const std::vector<std::string>& argv, const std::string& directory);
// Runs the user's editor setting (a command that may carry options) on the arguments, each one
// word, and waits as runAndWait does.
std::optional<int> runEditorAndWait(const std::string& editor, const std::vector<std::string>& arguments);
// Asks the user on the terminal and reads a line of answer; none without a terminal.
std::optional<std::string> askOnTerminal(std::string_view question);
enum class Stream { output, errors };
// Text for standard output or error, in the host's own charset.
void print(Stream stream, std::string_view text);
// While deferred, a signal that ends the program waits until the deferral ends, so that a short
// run of file changes is never cut in the middle.
void deferEndSignals(bool deferred);

// System services: the file probe, the words handed to the command interpreter and the
// interpreter itself.

// True when an entry that is no directory matches the full DOS path (wildcards in its last part);
// hidden and system files count only when the attribute mask admits them. A directory that cannot
// be searched (not one that is missing) sets the failure's run-time error number.
bool anyFileMatches(const Text& fullDosPath, int attributeMask, const std::string& workingDirectory, int& failure);

// A host text quoted as one word for the system's shell, so that nothing in it changes what the
// shell runs.
Text quoteForSystemShell(std::string_view hostText);

// What runs a command that the logic built, quoted for the system's shell: that shell (/bin/sh on
// POSIX, the system's cmd.exe on Windows), whatever the user's own shell is.
std::vector<std::string> shellCommand(const Text& command);
// The longest command the system's shell takes, where the host knows it before starting one
// (cmd.exe's 8,191 characters); nothing where exec answers when it is tried (POSIX).
std::optional<std::size_t> longestShellCommand();

// What runs the user's interpreter, with no arguments: COMSPEC (a DOS-form value through the DOS
// view), else on POSIX $SHELL, else the system's shell.
std::vector<std::string> userInterpreter(Platform& platform);

}  // namespace console::host
