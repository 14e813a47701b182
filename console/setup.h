// The set-up that lives beside the DOS programs, the same on every host: where the user's PENNET
// directory is and where the installed examples are, copying the examples into it, the files the
// companions read whole, and what the editor wrapper decides about a reply (signed before, the
// entries of a tagline file, a changed reply's time stamp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace console::setup {

// Where the user's PENNET directory is, whether it is there or not: PENNET_HOME (taken from the
// working directory when relative), else "pennet" in the host's folder for settings, else the
// host's older place when that is a directory and the newer one is not. None when the environment
// names no place at all.
std::optional<std::string> pennetDirectoryPlace(Platform& platform);
// The user's PENNET directory when it is there.
std::optional<std::string> pennetDirectory(Platform& platform);

// Where an installation's example set-up lies, seen from the directory of its programs: where the
// installation's rules put it, else the folder "examples" beside the programs (a build tree, the
// Windows zip). None when neither is a directory.
std::optional<std::string> examplesDirectory(const std::string& programDirectory, std::string_view installedExamples);

// A file read whole: a regular file of at most `limit` bytes. Anything else is refused before a
// byte is read, so a device, a FIFO or a huge file never blocks or fills the memory.
struct FileBytes {
  std::string bytes;
  int error = 0;          // run-time error number: 53 missing, 75 no regular file or not readable, ...
  bool tooLarge = false;  // a regular file over the limit
  std::int64_t size = 0;  // the file's size when it is regular
};
FileBytes readFileBytes(const std::string& hostPath, std::int64_t limit);

// Copies each example file (none named in `skipped`) into the directory unless an entry of its
// name is there in any case, and tells each name with whether it was created. A file that cannot
// be written is the run-time error number of its failure, and the copying stops there.
struct CopyStep {
  std::string name;
  bool created = false;
  int error = 0;
};
using CopyReport = std::function<void(const CopyStep&)>;
int copyExamples(const std::string& examples, const std::string& directory, const std::vector<std::string>& skipped,
                 const CopyReport& report);
// Writes one file into the directory unless an entry of its name is there in any case.
CopyStep addFile(const std::string& directory, const std::string& name, std::string_view bytes);

// True when the reply's last line is a stamp line, as on a reply signed before; blank lines and
// tear lines ("--- ...") that a mail reader put below it on an earlier round do not count.
bool endsWithStampLine(std::string_view reply);

// The entries of a tagline file, each line ended with `lineEnd`: one entry a line (blank lines are
// none), or, when a line holds only "%", the texts between such lines, as fortune files have them.
std::vector<std::string> taglineEntries(std::string_view bytes, std::string_view lineEnd);

// Mail readers that compare time stamps in whole seconds take a reply changed within the second
// in which they started the editor for unchanged: a changed reply whose time is not past that
// second gets the next one, and the call returns once the clock has reached it (at most the rest
// of that second). The run-time error number of a failure, else 0.
int settleTimeStamp(const std::string& reply, std::int64_t startedSecond);

}  // namespace console::setup
