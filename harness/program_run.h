// A program under test with its standard input, output and error connected to pipes, as in a
// script: `printf 3 | pennet reply.msg`. The program runs in its own session, without a
// controlling terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/child_process.h"

namespace testing_support {

struct ProgramOptions {
  std::vector<std::string> argv{};
  std::string workingDirectory{};  // empty: the test's own
  Environment environment{};       // merged over baseEnvironment()
  std::string input{};             // written to standard input, which is then closed
  std::chrono::milliseconds timeout = std::chrono::seconds(5);
};

struct ProgramResult {
  std::string output;         // standard output
  std::string errors;         // standard error
  std::optional<int> status;  // exit code or 128 + signal; nullopt when killed at the timeout
};

// Runs the program to its end, or kills it and its process group at the timeout. A program that
// stops reading its input early is no error: the rest of the input is dropped.
ProgramResult runProgram(const ProgramOptions& options);

}  // namespace testing_support
