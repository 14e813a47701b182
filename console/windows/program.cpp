#include "console/host.h"
#include "console/windows/platform.h"

namespace console {

// The arguments come from the wide command line, not from argv, which the C runtime has already
// squeezed into the ANSI code page.
std::unique_ptr<Platform> host::openProcessPlatform(int /*argc*/, char** /*argv*/) {
  return std::make_unique<windows::WindowsPlatform>();
}

// A console program on Windows ends by no signal of its own.
void host::endAsTheStopSignalWould() {}

}  // namespace console
