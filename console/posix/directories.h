// What the POSIX files, paths and file probe share: errno as a run-time error, and directories
// listed once.
#pragma once

#include <memory>
#include <string>
#include <vector>


namespace console::host {

// ENOENT is 53, or 76 when a directory of the path is missing.
int errorOfErrno(int err, bool directoryMissing = false);

// The names in a host directory in byte order, listed again only when the directory has changed
// since; none for a directory that does not exist, and none with the failure's run-time error
// number set for one that cannot be read.
std::shared_ptr<const std::vector<std::string>> namesIn(const std::string& directory, int& failure);

}  // namespace console::host
