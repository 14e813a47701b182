#include "console/host_path.h"

#include <string>

#include "console/host.h"
#include "console/setup.h"

namespace console {

HostPath hostPathOf(Platform& platform, const Text& fullDosPath) {
  // The directories whose host spelling is known: the working directory, else the user's PENNET
  // directory when the path lies there.
  const std::string workingDirectory = platform.workingDirectory();
  if (!isBelow(fullDosPath, dosDirectoryOf(workingDirectory))) {
    std::optional<std::string> userDirectory = setup::pennetDirectory(platform);
    if (userDirectory && isBelow(fullDosPath, dosDirectoryOf(*userDirectory))) {
      return resolveHostPath(fullDosPath, *userDirectory);
    }
  }
  return resolveHostPath(fullDosPath, workingDirectory);
}

}  // namespace console
