// The face of the host toward the portable machine: the few calls on the host's file system that
// the DOS file rules are built on, the host side of the system services, and the terminal of this
// process. Each host (console/posix/, console/windows/) implements all of it; failures come back
// as run-time error numbers (0 for none), mapped from the host's own error codes.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Everything written to the file is on the disk.
int syncHostFile(FileHandle file);
// Takes the advisory lock that appenders of the file share, without waiting: `locked` false when
// another holds it. A file system without locks gives the file unlocked. Closing releases it.
int tryLockHostFile(FileHandle file, bool& locked);
// A new file (error 58 when the name exists) holding the bytes, on the disk; none on a failure.
int writeNewHostFile(const std::string& hostPath, std::string_view bytes);
int removeHostFile(const std::string& hostPath);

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

// The user's PENNET directory in host form, when it is there: PENNET_HOME, else the directory
// that the host's conventions give for a user's settings (see each host).
std::optional<std::string> userDirectory(Platform& platform);
// Where userDirectory looks, in the host's own notation, for usage texts.
std::string_view userDirectoryPlaces();

// The arguments, working directory, environment, clock and children of this process.
std::unique_ptr<Platform> openProcessPlatform(int argc, char** argv);

// True when the system's shell would find the program to start: a name with a directory part as
// it stands, else in the directories of the search path (a PATH value), as each host searches it.
bool programFound(const std::string& program, const std::string& pennetDirectory, const std::string& searchPath);

// System services: the file probe, the words handed to the command interpreter and the
// interpreter itself.

// True when an entry that is no directory matches the full DOS path (wildcards in its last part);
// hidden and system files count only when the attribute mask admits them. A directory that cannot
// be searched (not one that is missing) sets the failure's run-time error number.
bool anyFileMatches(const Text& fullDosPath, int attributeMask, const std::string& workingDirectory, int& failure);

// A host text quoted as one word for the system's shell, so that nothing in it changes what the
// shell runs.
Text quoteForInterpreter(std::string_view hostText);

// What runs a command that the logic built, quoted for the system's shell: that shell (/bin/sh on
// POSIX, the system's cmd.exe on Windows), whatever the user's own shell is.
std::vector<std::string> shellCommand(const Text& command);

// What runs the user's interpreter, with no arguments: COMSPEC (a DOS-form value through the DOS
// view), else on POSIX $SHELL, else the system's shell.
std::vector<std::string> userInterpreter(Platform& platform);

}  // namespace console::host
