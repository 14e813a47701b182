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

// Where the path lies when it is the one the command line names (as it stands, with the current
// directory in front, or made full): the file the host's words spell, exactly as they spell it.
// Nothing for any other path, or when the words are themselves in DOS form (a drive in front).
std::optional<HostPath> givenPathFor(Platform& platform, const Text& dosPath);

}  // namespace console
