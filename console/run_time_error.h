// Run-time errors: the only way a console or file service reports a failure. A service raises the
// error and the program's runner ends the program with the report; nothing is returned to the logic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

namespace error {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int outOfMemory = 7;
inline constexpr int subscriptOutOfRange = 9;
inline constexpr int outOfStringSpace = 14;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int fileAlreadyExists = 58;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEndOfFile = 62;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace error

// The address of the failing operation, printed in the report as MMMM:OOOO (module and operation
// in hex).
struct Address {
  std::uint16_t module;
  std::uint16_t operation;
  friend bool operator==(const Address&, const Address&) = default;
};

namespace address {
// Module 1: screen and keyboard.
inline constexpr Address setColours{1, 1};
inline constexpr Address placeCursor{1, 2};
inline constexpr Address setTextWindow{1, 3};
inline constexpr Address playTone{1, 4};
inline constexpr Address pollKey{1, 5};
inline constexpr Address pauseSeconds{1, 6};
// Module 2: files.
inline constexpr Address openForReading{2, 1};
inline constexpr Address openForAppending{2, 2};
inline constexpr Address readLine{2, 3};
inline constexpr Address atEndOfFile{2, 4};
inline constexpr Address writeLine{2, 5};
inline constexpr Address seekToByte{2, 6};
inline constexpr Address closeFile{2, 7};
inline constexpr Address closeAllFiles{2, 8};
inline constexpr Address atLineStart{2, 9};
// Module 3: system services.
inline constexpr Address runCommand{3, 1};
inline constexpr Address runInterpreter{3, 2};
inline constexpr Address fileExists{3, 3};
inline constexpr Address currentDirectory{3, 4};
}  // namespace address

// Thrown by raiseRunTimeError; caught only by the program's runner.
struct RunTimeError {
  int number;
  Address address;
  std::string detail = {};  // one more line for the report where the message alone would not say why
};

// Thrown by endProgram and by a stop from outside (a signal); caught only by the program's runner.
struct ProgramEnd {
  int exitCode;
};

[[noreturn]] void raiseRunTimeError(int number, Address address, std::string detail = {});
// Raises the error when a host call gave one (a number other than 0).
inline void raiseOnFailure(int failure, Address address) {
  if (failure != 0) raiseRunTimeError(failure, address);
}

// The message of an error number; "Unprintable error" for numbers without one.
std::string errorMessage(int number);

// "<message> in module <NAME padded to 8> at address MMMM:OOOO", without line ends.
std::string reportLine(const RunTimeError& error, std::string_view programName);

}  // namespace console
