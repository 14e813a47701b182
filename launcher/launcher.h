// PENRUN, the launcher: runs the first line of bat.loc with its own command line.
#pragma once

#include "console/program.h"

namespace launcher {

inline constexpr int locationFileNumber = 3;

void run(console::Services& services);

}  // namespace launcher
