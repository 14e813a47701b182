#include "console/host.h"
#include "console/program.h"
#include "console/windows/platform.h"

namespace console {

// The arguments come from the wide command line, not from argv, which the C runtime has already
// squeezed into the ANSI code page.
std::unique_ptr<Platform> host::openProcessPlatform(int /*argc*/, char** /*argv*/) {
  return std::make_unique<windows::WindowsPlatform>();
}

int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body) {
  std::unique_ptr<Platform> platform = host::openProcessPlatform(argc, argv);
  std::unique_ptr<Terminal> terminal = openProcessTerminal();
  return runProgram(programName, *terminal, *platform, body);
}

}  // namespace console
