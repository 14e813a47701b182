// Runs a program's logic on the screen and keyboard, files and system services and ends it as the
// machine would: at endProgram or the body's end, at a run-time error with the report, or at a stop
// from outside.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/screen_and_keyboard.h"
#include "console/files.h"
#include "console/platform.h"
#include "console/system.h"
#include "console/terminal.h"

namespace console {

struct Services {
  ScreenAndKeyboard& screenAndKeyboard;
  Files& files;
  System& system;
};

using ProgramBody = std::function<void(Services&)>;

// Runs the body on the given terminal and platform; returns the exit code (0, or 255 after a
// run-time error report).
int runProgram(std::string_view programName, Terminal& terminal, Platform& platform, const ProgramBody& body);

// "--help" or "--version" as the only argument: prints the usage or the program's name and the
// project's version on standard output and gives the exit code 0; any other command line gives
// nothing and is the program's own.
std::optional<int> answerHelpOrVersion(int argc, char** argv, std::string_view usage, std::string_view programName);

// Runs the body on the process's own terminal (or its scripted stand-in) and host.
int runProgramOnHost(std::string_view programName, int argc, char** argv, const ProgramBody& body);

}  // namespace console
