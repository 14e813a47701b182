// What the POSIX files, paths and file probe share: errno as a run-time error, and directories
// listed once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace console::host {

// ENOENT is 53, or 76 when a directory of the path is missing.
int errorOfErrno(int err, bool directoryMissing = false);
// A missing entry or directory is no failure of a look-up; anything else that stops one (EACCES on
// a search, EIO) is.
bool meansMissing(int err);

// The names in a host directory, in the order the directory gives them, listed again only when
// the directory has changed since; none for a directory that does not exist, and none with the
// failure's run-time error number set for one that cannot be read.
std::shared_ptr<const std::vector<std::string>> namesIn(const std::string& directory, int& failure);

// The names in a host directory that equal `name` without regard to case, in byte order: from its
// listing (above), or in a large directory by trying each spelling of a name of few letters; the
// answer for each name is kept while the directory stays unchanged.
std::vector<std::string> caseTwinsIn(const std::string& directory, std::string_view name, int& failure);

// How far caseTwinsIn(directory, name) is from answering without a listing or a search of one:
// `ready`, `stepTaken` when this call took one short step of that work (a slice of the listing,
// or the search for the name in it or among its spellings), or `onTheSpotOnly` when the work cannot be done ahead (a directory
// that cannot be read, or one changed so lately that its listing would not be kept).
enum class Ahead { ready, stepTaken, onTheSpotOnly };
Ahead caseTwinsAhead(const std::string& directory, std::string_view name);

}  // namespace console::host
