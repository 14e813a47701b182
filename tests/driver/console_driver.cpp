// Runs console operations from a script, for the end-to-end tests of the console on a real
// terminal and through pipes. Each command-line argument holds one or more commands, one a line:
//
//   colours F B        setColours            place R C [hidden|shown]   placeCursor
//   clear              clearScreen           show                       the cursor shown alone
//   print TEXT         printText, no end     println TEXT               printText with a line end
//   centred ROW TEXT   printCentred          frame L R T B              drawFrame
//   window T B         setTextWindow         fullwindow                 resetTextWindow
//   poll               waits for one key and prints its codes at the current position: "[0 72]"
//   pause N            pauseSeconds          tone F T                   playTone
//   run COMMAND        runCommand            shell                      runInterpreter
//   clock SECONDS      the menu's loop: polls and redraws an 11-character clock at (1, 70) for
//                      that long, each key typed printed at (3, 1); "q" ends the loop early
//   end                endProgram
//   exit N             std::exit(N), past the program's own ending
//   throw              an exception nobody catches, as a crash would end the program
//
// In a TEXT, \xHH stands for the byte HH and \\ for a backslash. Keys come from standard input.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/program.h"
#include "tests/driver/driver_script.h"

namespace {

using console::Services;
using console::Text;
using driver::Command;

std::string keyCodes(const Text& key) {
  std::string codes = "[";
  for (unsigned char code : key) codes += (codes.size() > 1 ? " " : "") + std::to_string(code);
  return codes + "]";
}

Text waitForKey(console::ScreenAndKeyboard& screenAndKeyboard) {
  for (;;) {
    if (Text key = screenAndKeyboard.pollKey(); !key.empty()) return key;
  }
}

void clockLoop(Services& services, int seconds) {
  console::ScreenAndKeyboard& screenAndKeyboard = services.screenAndKeyboard;
  const auto end = screenAndKeyboard.terminal().now() + std::chrono::seconds(seconds);
  while (screenAndKeyboard.terminal().now() < end) {
    Text key = screenAndKeyboard.pollKey();
    if (key == "q") return;
    if (!key.empty()) {
      screenAndKeyboard.placeCursor(3, 1);
      screenAndKeyboard.printText(key, console::LineEnd::none);
    }
    screenAndKeyboard.placeCursor(1, 70);
    screenAndKeyboard.printText(services.system.timeOfDayText() + " AM", console::LineEnd::none);
  }
}

void run(Services& services, const Command& command) {
  if (driver::applyToScreen(services.screenAndKeyboard.screen(), command)) return;
  console::ScreenAndKeyboard& screenAndKeyboard = services.screenAndKeyboard;
  const std::vector<int>& n = command.numbers;
  const std::string& name = command.name;
  if (name == "poll") screenAndKeyboard.printText(keyCodes(waitForKey(screenAndKeyboard)), console::LineEnd::none);
  else if (name == "pause") screenAndKeyboard.pauseSeconds(n[0]);
  else if (name == "tone") screenAndKeyboard.playTone(n[0], n[1]);
  else if (name == "run") services.system.runCommand(command.text);
  else if (name == "shell") services.system.runInterpreter();
  else if (name == "clock") clockLoop(services, n[0]);
  else if (name == "end") services.system.endProgram();
  else if (name == "exit") std::exit(n[0]);
  else if (name == "throw") throw std::logic_error("thrown by the script");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Command> script;
  try {
    script = driver::parseScript(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "console_driver: %s\n", error.what());
    return 2;
  }
  return console::runProgramOnHost("DRIVER", argc, argv, [&](Services& services) {
    for (const Command& command : script) run(services, command);
  });
}
