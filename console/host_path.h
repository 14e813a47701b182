// Where the DOS paths of the logic lie on the host.
#pragma once

#include <optional>
#include <utility>

#include "console/dos_path.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

// A path as the logic writes it, with the host file it stands for when the host itself named that
// file (the reply on the command line): such a path opens exactly that file. Any other path is
// looked up through the DOS view when it is opened.
struct NamedPath {
  NamedPath(Text dos = {}, std::optional<HostPath> host = std::nullopt) : dosPath(std::move(dos)), hostPath(std::move(host)) {}
  Text dosPath;
  std::optional<HostPath> hostPath;
};

// Where a full DOS path lies on the host, through the DOS view: below the working directory, or
// below the user's PENNET directory, the parts behind that directory's own are looked up in it.
HostPath hostPathOf(Platform& platform, const Text& fullDosPath);
// One short step of the work that hostPathOf will do for the path, taken ahead (see
// resolveAhead): true when a step was taken and more may be left.
bool hostPathAhead(Platform& platform, const Text& fullDosPath);

}  // namespace console
