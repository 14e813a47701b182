#include "console/host_path.h"

#include <string>

#include "console/host.h"
#include "console/setup.h"

namespace console {

namespace {

// The directory whose host spelling is known for the path: the working directory, else the user's
// PENNET directory when the path lies there.
std::string knownDirectoryOf(Platform& platform, const Text& fullDosPath) {
  std::string workingDirectory = platform.workingDirectory();
  if (!isBelow(fullDosPath, dosDirectoryOf(workingDirectory))) {
    std::optional<std::string> userDirectory = setup::pennetDirectory(platform);
    if (userDirectory && isBelow(fullDosPath, dosDirectoryOf(*userDirectory))) return *userDirectory;
  }
  return workingDirectory;
}

}  // namespace

HostPath hostPathOf(Platform& platform, const Text& fullDosPath) {
  return resolveHostPath(fullDosPath, knownDirectoryOf(platform, fullDosPath));
}

bool hostPathAhead(Platform& platform, const Text& fullDosPath) {
  return resolveAhead(fullDosPath, knownDirectoryOf(platform, fullDosPath));
}

}  // namespace console
