/*
 * Lends runProgram a POSIX platform and the process's terminal, both owned here until it returns.
 */
#include "console/posix_platform.h"
#include "console/process_terminal.h"
#include "console/program.h"

namespace console {

int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body) {
  PosixPlatform platform(argc, argv);
  // Declared after the platform, so it is destroyed first.
  std::unique_ptr<Terminal> terminal = openProcessTerminal();
  return runProgram(programName, *terminal, platform, body);
}

}  // namespace console
