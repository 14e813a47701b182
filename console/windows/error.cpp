/*
 * Translates Windows error codes into the smaller set of run-time errors with a single switch, so
 * several codes share one number and cannot be told apart afterwards.
 */
#include "console/windows/error.h"

#include <windows.h>

#include "console/run_time_error.h"

namespace console::windows {

int runTimeErrorOf(unsigned long windowsError, bool directoryMissing) {
  switch (windowsError) {
    // The flag matters for this code alone: ERROR_PATH_NOT_FOUND gives pathNotFound whatever the
    // caller passes.
    case ERROR_FILE_NOT_FOUND: return directoryMissing ? error::pathNotFound : error::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return error::pathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return error::pathFileAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return error::permissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return error::diskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NO_MORE_FILES: return error::tooManyFiles;
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST: return error::deviceUnavailable;
    case ERROR_NOT_READY: return error::diskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return error::diskMediaError;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME: return error::badFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return error::outOfMemory;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return error::deviceIoError;
    // Codes without a case end here, ERROR_SUCCESS among them, so call this only after a failure
    // and with the code fetched before another Windows call can replace it.
    default: return error::pathFileAccessError;
  }
}

}  // namespace console::windows
