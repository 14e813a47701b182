/*
 * Throws a service's failure as an exception and words the report about it. reportLine takes the
 * text for the number from errorMessage and adds the program name and the address. The error's
 * detail is not part of that line, so it has to be printed separately.
 */
#include "console/run_time_error.h"

#include <cstdio>
#include <map>
#include <utility>

namespace console {

void raiseRunTimeError(int number, Address address, std::string detail) {
  throw RunTimeError{number, address, std::move(detail)};
}

std::string errorMessage(int number) {
  // Built once, on the first call, and only read after that.
  static const std::map<int, std::string> messages = {
      {error::illegalFunctionCall, "Illegal function call"},
      {error::outOfMemory, "Out of memory"},
      {error::subscriptOutOfRange, "Subscript out of range"},
      {error::outOfStringSpace, "Out of string space"},
      {error::badFileNameOrNumber, "Bad file name or number"},
      {error::fileNotFound, "File not found"},
      {error::badFileMode, "Bad file mode"},
      {error::fileAlreadyOpen, "File already open"},
      {error::deviceIoError, "Device I/O error"},
      {error::fileAlreadyExists, "File already exists"},
      {error::diskFull, "Disk full"},
      {error::inputPastEndOfFile, "Input past end of file"},
      {error::badRecordNumber, "Bad record number"},
      {error::badFileName, "Bad file name"},
      {error::tooManyFiles, "Too many files"},
      {error::deviceUnavailable, "Device unavailable"},
      {error::permissionDenied, "Permission denied"},
      {error::diskNotReady, "Disk not ready"},
      {error::diskMediaError, "Disk-media error"},
      {error::pathFileAccessError, "Path/File access error"},
      {error::pathNotFound, "Path not found"},
  };
  auto found = messages.find(number);
  return found == messages.end() ? "Unprintable error" : found->second;
}

std::string reportLine(const RunTimeError& error, std::string_view programName) {
  std::string name(programName);
  // Only short names are padded: one of more than 8 characters stays whole.
  if (name.size() < 8) name.resize(8, ' ');
  // Both halves are 16 bits wide, so four hex digits hold each: address {2, 5} gives 0002:0005.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.address.module),
                static_cast<unsigned>(error.address.operation));
  return errorMessage(error.number) + " in module " + name + " at address " + address;
}

}  // namespace console
