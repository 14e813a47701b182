#include "console/posix/platform.h"
#include "console/posix/terminal_mode.h"
#include "console/host.h"
#include "console/program.h"

namespace console {

int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body) {
  PosixPlatform platform(argc, argv);
  std::unique_ptr<Terminal> terminal = openProcessTerminal();
  const int exitCode = runProgram(programName, *terminal, platform, body);
  terminal.reset();
  host::endAsTheStopSignalWould();
  return exitCode;
}

}  // namespace console
