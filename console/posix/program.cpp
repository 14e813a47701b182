/*
 * Hands the caller an owned Platform that answers from the POSIX host.
 */
#include "console/posix/platform.h"
#include "console/host.h"

namespace console {

std::unique_ptr<Platform> host::openProcessPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace console
