#include "console/posix/platform.h"
#include "console/posix/signals.h"
#include "console/host.h"
#include "console/program.h"

namespace console {

std::unique_ptr<Platform> host::openProcessPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body) {
  std::unique_ptr<Platform> platform = host::openProcessPlatform(argc, argv);
  std::unique_ptr<Terminal> terminal = openProcessTerminal();
  const int exitCode = runProgram(programName, *terminal, *platform, body);
  terminal.reset();
  host::endAsTheStopSignalWould();
  return exitCode;
}

}  // namespace console
