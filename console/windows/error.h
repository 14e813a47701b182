// Windows error codes as run-time error numbers.
#pragma once

namespace console::windows {

// The run-time error for a Windows error code (GetLastError); a missing file counts as a missing
// path when a directory of the path is known to be missing.
int runTimeErrorOf(unsigned long windowsError, bool directoryMissing = false);

}  // namespace console::windows
