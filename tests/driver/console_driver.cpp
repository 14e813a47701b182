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
//
// In a TEXT, \xHH stands for the byte HH and \\ for a backslash. Keys come from standard input.
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/program.h"
#include "console/run_time_error.h"

namespace {

using console::Services;
using console::Text;

struct Command {
  std::string name;
  std::vector<int> numbers;
  std::string text;
};

Text unescape(const std::string& text) {
  Text bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// How many numbers each command takes, and whether the rest of the line is its text.
struct Shape {
  const char* name;
  int numbers;
  bool text;
};
constexpr Shape shapes[] = {
    {"colours", 2, false}, {"clear", 0, false},  {"place", 2, true},  {"show", 0, false},
    {"print", 0, true},    {"println", 0, true}, {"centred", 1, true}, {"frame", 4, false},
    {"window", 2, false},  {"fullwindow", 0, false}, {"poll", 0, false}, {"pause", 1, false},
    {"tone", 2, false},    {"run", 0, true},     {"shell", 0, false}, {"clock", 1, false},
    {"end", 0, false},
};

Command parse(const std::string& line) {
  Command command;
  std::istringstream words(line);
  words >> command.name;
  const Shape* shape = nullptr;
  for (const Shape& candidate : shapes) {
    if (command.name == candidate.name) shape = &candidate;
  }
  if (shape == nullptr) throw std::runtime_error("unknown command: " + line);
  for (int i = 0; i < shape->numbers; ++i) {
    int number = 0;
    if (!(words >> number)) throw std::runtime_error("a number is missing: " + line);
    command.numbers.push_back(number);
  }
  if (shape->text) {
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    command.text = unescape(rest);
  }
  return command;
}

std::vector<Command> parseScript(int argc, char** argv) {
  std::vector<Command> script;
  for (int i = 1; i < argc; ++i) {
    std::istringstream lines(argv[i]);
    for (std::string line; std::getline(lines, line);) {
      if (line.find_first_not_of(' ') != std::string::npos) script.push_back(parse(line));
    }
  }
  return script;
}

std::string keyCodes(const Text& key) {
  std::string codes = "[";
  for (unsigned char code : key) codes += (codes.size() > 1 ? " " : "") + std::to_string(code);
  return codes + "]";
}

Text waitForKey(console::Console& console) {
  for (;;) {
    if (Text key = console.pollKey(); !key.empty()) return key;
  }
}

void clockLoop(Services& services, int seconds) {
  console::Console& console = services.console;
  const auto end = console.terminal().now() + std::chrono::seconds(seconds);
  while (console.terminal().now() < end) {
    Text key = console.pollKey();
    if (key == "q") return;
    if (!key.empty()) {
      console.placeCursor(3, 1);
      console.printText(key, false);
    }
    console.placeCursor(1, 70);
    console.printText(services.system.timeOfDayText() + " AM", false);
  }
}

void run(Services& services, const Command& command) {
  console::Console& console = services.console;
  const std::vector<int>& n = command.numbers;
  const std::string& name = command.name;
  if (name == "colours") console.setColours(n[0], n[1]);
  else if (name == "clear") console.clearScreen();
  else if (name == "place") {
    std::optional<bool> shown;
    if (command.text == "hidden") shown = false;
    if (command.text == "shown") shown = true;
    console.placeCursor(n[0], n[1], shown);
  } else if (name == "show") console.placeCursor(std::nullopt, std::nullopt, true);
  else if (name == "print") console.printText(command.text, false);
  else if (name == "println") console.printText(command.text, true);
  else if (name == "centred") console.printCentred(n[0], command.text);
  else if (name == "frame") console.drawFrame(n[0], n[1], n[2], n[3]);
  else if (name == "window") console.setTextWindow(n[0], n[1]);
  else if (name == "fullwindow") console.resetTextWindow();
  else if (name == "poll") console.printText(keyCodes(waitForKey(console)), false);
  else if (name == "pause") console.pauseSeconds(n[0]);
  else if (name == "tone") console.playTone(n[0], n[1]);
  else if (name == "run") services.system.runCommand(command.text);
  else if (name == "shell") services.system.runInterpreter();
  else if (name == "clock") clockLoop(services, n[0]);
  else if (name == "end") services.system.endProgram();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Command> script;
  try {
    script = parseScript(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "console_driver: %s\n", error.what());
    return 2;
  }
  return console::runProgramOnHost("DRIVER", argc, argv, [&](Services& services) {
    for (const Command& command : script) run(services, command);
  });
}
