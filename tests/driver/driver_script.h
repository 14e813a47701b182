// The console driver's script: parsing its commands, and carrying out those that only change the
// screen, so that a test can build the same screen model as the driver shows.
#pragma once

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/text.h"

namespace driver {

// One parsed script line. Code that carries out commands indexes numbers without checking, so a
// Command built by hand must hold as many numbers as its entry in shapes asks for.
struct Command {
  std::string name;
  std::vector<int> numbers;
  std::string text;
};

inline console::Text unescape(const std::string& text) {
  console::Text bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      // The pair is consumed together, so a doubled backslash followed by x41 gives a backslash
      // and the plain letters x41, not the byte 0x41.
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      // Two characters are read in base 16, so \xC9 becomes the single byte 201. Characters that
      // are no hexadecimal number make stoi throw.
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      // A backslash that starts neither form, or an \x with fewer than two characters after it, is
      // kept as it stands.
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
// A command missing here is rejected by parse, even if code exists to carry it out. "place" takes
// text for its optional word hidden or shown.
inline constexpr Shape shapes[] = {
    {"colours", 2, false}, {"clear", 0, false},  {"place", 2, true},  {"show", 0, false},
    {"print", 0, true},    {"println", 0, true}, {"centred", 1, true}, {"frame", 4, false},
    {"window", 2, false},  {"fullwindow", 0, false}, {"poll", 0, false}, {"pause", 1, false},
    {"tone", 2, false},    {"run", 0, true},     {"shell", 0, false}, {"clock", 1, false},
    {"end", 0, false},     {"exit", 1, false},   {"throw", 0, false},
};

inline Command parse(const std::string& line) {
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
    // Removes just the separating blank, so further blanks belong to the text: "print" followed by
    // two blanks and A prints a blank and A.
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    command.text = unescape(rest);
  }
  return command;
}

inline std::vector<Command> parseScript(const std::vector<std::string>& arguments) {
  std::vector<Command> script;
  for (const std::string& argument : arguments) {
    std::istringstream lines(argument);
    for (std::string line; std::getline(lines, line);) {
      // Lines that are empty or hold only blanks are skipped. An exception from parse passes
      // through, so a caller gets the whole script or none of it.
      if (line.find_first_not_of(' ') != std::string::npos) script.push_back(parse(line));
    }
  }
  return script;
}

// Carries out a command that only changes the screen; false for any other command.
inline bool applyToScreen(console::Screen& screen, const Command& command) {
  const std::vector<int>& n = command.numbers;
  const std::string& name = command.name;
  if (name == "colours") screen.setColours(n[0], n[1]);
  else if (name == "clear") screen.clearScreen();
  else if (name == "place") {
    // Without either word the cursor moves and its visibility stays as it was.
    auto shown = console::CursorShown::unchanged;
    if (command.text == "hidden") shown = console::CursorShown::hidden;
    if (command.text == "shown") shown = console::CursorShown::shown;
    screen.placeCursor(n[0], n[1], shown);
  } else if (name == "show") screen.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
  else if (name == "print") screen.printText(command.text, console::LineEnd::none);
  else if (name == "println") screen.printText(command.text, console::LineEnd::follows);
  else if (name == "centred") screen.printCentred(n[0], command.text);
  else if (name == "frame") screen.drawFrame(n[0], n[1], n[2], n[3]);
  else if (name == "window") screen.setTextWindow(n[0], n[1]);
  else if (name == "fullwindow") screen.resetTextWindow();
  else return false;
  // The driver tries its own commands only after false; a caller building just the screen model
  // can ignore the result, as "poll" then changes nothing.
  return true;
}

}  // namespace driver
