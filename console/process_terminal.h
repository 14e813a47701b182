// The terminal of this process: the real one when standard input and output are terminals, else
// the scripted stand-in (keys from standard input, the last screen as text on standard output).
#pragma once

#include <memory>

#include "console/terminal.h"

namespace console {

std::unique_ptr<Terminal> openProcessTerminal();

}  // namespace console
