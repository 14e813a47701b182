// DOS paths as the logic writes them ("C:\HOME\ALICE\REPLY.MSG") and the host paths they stand for.
// On POSIX ("/home/alice/reply.msg") drive C: is the host's root and no other drive exists; on
// Windows the host path is the DOS path itself. The DOS rules are portable (dos_path.cpp); the
// functions marked "host" have one implementation per host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"

namespace console {

// Host: the longest full DOS path that the host opens: on POSIX its PATH_MAX (the terminating zero
// aside) with the drive in front, on Windows its long-path limit.
std::size_t longestFullDosPath();

// A path made absolute, or the run-time error number that refuses it.
struct FullDosPath {
  Text path;           // "C:\DIR\NAME" in capitals; "C:\" for the root
  int error = 0;       // 0, or 64 (bad name) or 68 (a drive that does not exist)
  std::string detail = {};  // for a path longer than the host takes: the report's line that says so
};

// Host: the current directory of a drive in DOS form, for a path that names a drive ("D:NAME");
// nothing when the drive does not exist.
std::optional<Text> driveDirectory(char drive, std::string_view currentDirectory);

// Host: the DOS form of a host directory: "/home/alice" gives "C:\HOME\ALICE", "/" gives "C:\".
Text dosDirectoryOf(std::string_view hostDirectory);

// Makes a path absolute against the current directory (in DOS form): drops "." parts, lets ".."
// remove the part before it, turns a to z into capitals and refuses control characters, any of
// "+,:;<=>[]| (the drive's colon excepted), a drive that does not exist and a result longer than
// the host takes (longestFullDosPath).
// Name parts are kept whole: the host's long names, with any number of dots, take the place of
// 8.3 names. Both "\" and "/" separate parts.
FullDosPath makeFullDosPath(std::string_view path, std::string_view currentDirectory);

// Where a full DOS path lies on the host.
struct HostPath {
  std::string path;               // "/home/alice/reply.msg"
  bool directoryMissing = false;  // a directory part of the path is not an existing directory
  bool lastPartFound = false;     // the last part names an existing entry
  int error = 0;                  // a directory that could not be searched (run-time error number)
};

// Host: where a full DOS path lies. On POSIX the parts of a known directory (the working
// directory, the user's PENNET directory) are that directory as the host spells it; every other part is the entry spelled exactly as the part when
// there is one (one look-up, no listing), else the first entry in byte order that matches it
// without regard to case (the directory listed, or in a large one each spelling of a name of few
// letters tried, once while it stays unchanged). A part without a
// match keeps its name; a missing last part is given in lower case, the name under which it is
// created. On Windows the path is its own host path.
HostPath resolveHostPath(std::string_view fullDosPath, const std::string& knownDirectory);
// Host: one short step of the work that resolveHostPath will do for the path (on POSIX listing a
// directory in which a part is not spelled exactly as on the disk, a slice at a time), taken ahead
// so that resolveHostPath answers at once later; true when a step was taken and more may be left,
// false once none is left to do ahead. On Windows there is none.
bool resolveAhead(std::string_view fullDosPath, const std::string& knownDirectory);

// Host: a path that the host itself gave the program, taken exactly as spelled (the working
// directory in front of a relative one); nothing on a host whose DOS paths are their own host
// paths.
std::optional<HostPath> givenHostPath(const std::string& workingDirectory, const std::string& hostText);

// Host: a DOS path turned into host form without looking at the disk (on POSIX the drive dropped
// and "\" to "/"), for a path that cannot be made full.
std::string plainHostPath(std::string_view dosPath);

// The name parts of a path, split at "\" and "/", empty parts dropped.
std::vector<std::string> splitDosParts(std::string_view path);

// True when the two names are equal with a to z and A to Z taken as the same letter.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// True when the path is the directory, without regard to case, then "\" and more.
bool isBelow(std::string_view path, std::string_view directory);

}  // namespace console
