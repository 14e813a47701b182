// The program's command line: as the logic sees it (DOS form) and as the host gave it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/dos_path.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

// The host's words joined by blanks, every "/" turned into "\", leading blanks removed and a to z
// in capitals; never cut.
Text commandLineTextOf(const std::vector<std::string>& words);

// The file the command line's words spell, exactly as they spell it (the working directory in
// front of a relative path); nothing without words, or when the words are themselves in DOS form
// (a drive in front).
std::optional<HostPath> commandLineHostPath(Platform& platform);

}  // namespace console
