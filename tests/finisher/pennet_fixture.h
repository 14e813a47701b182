// A PENNET run against the in-memory console: real files in a temporary directory that is the
// program's working directory, a fixed clock, scripted keys, and every screen the program showed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "console/program.h"
#include "console/screen.h"
#include "finisher/finisher.h"
#include "tests/support/screen_picture.h"
#include "harness/temp_dir.h"

namespace pennet_testing {

// Keeps a copy of every screen the program presented, for screens that a later clear wipes out.
class RecordingTerminal : public console::MemoryTerminal {
 public:
  std::vector<console::Screen> presented;
  void present(console::Screen& screen) override {
    presented.push_back(screen);
    MemoryTerminal::present(screen);
  }
  // Called at every look at the keyboard, with the longest it may wait, before it looks.
  std::function<void(std::chrono::milliseconds)> beforeLook;
  console::KeyInput readKeys(std::chrono::milliseconds wait) override {
    if (beforeLook) beforeLook(wait);
    return MemoryTerminal::readKeys(wait);
  }
};

// The characters of a row from a column on, as the screen holds them.
inline std::string textAt(const console::Screen& screen, int row, int column, std::size_t length) {
  std::string text;
  for (int c = column; c < column + static_cast<int>(length) && c <= console::screenColumns; ++c) {
    text += static_cast<char>(screen.cell(row, c).character);
  }
  return text;
}

inline std::uint8_t attributeAt(const console::Screen& screen, int row, int column) {
  return screen.cell(row, column).attribute;
}

using testing_support::attributeMapOf;
using testing_support::expectRows;
using testing_support::pictureOf;

using console::keyText;
using console::PcKey;
inline const console::Text f1 = keyText(PcKey::f1), f2 = keyText(PcKey::f2), f3 = keyText(PcKey::f3);
inline const console::Text f4 = keyText(PcKey::f4), f9 = keyText(PcKey::f9), f10 = keyText(PcKey::f10);
inline const console::Text ctrlF7 = keyText(PcKey::f7, console::Modifier::ctrl);
inline const console::Text up = keyText(PcKey::up), left = keyText(PcKey::left);
inline const console::Text enter(1, console::enterKey), escape(1, console::escKey);

// A configuration with every feature switched off: no spell checker, no stamp fields, no clock.
inline const std::string allOff = ";\n;\n;\n;\n;\n";

class PennetRun : public ::testing::Test {
 protected:
  PennetRun() {
    platform.cwd = dir.path().string();
    platform.args = {"reply.msg"};
    platform.environment["SHELL"] = "/bin/sh";
    platform.time = {2026, 12, 22, 13, 7, 0, 0};
  }

  // The whole program.
  int runPennet() { return console::runProgram("PENNET", terminal, platform, finisher::run); }
  // One stage, or any piece of the program, on the same services.
  int runStage(const std::function<void(console::Services&)>& body) {
    return console::runProgram("PENNET", terminal, platform, body);
  }

  void typeKeys(const std::vector<console::Text>& keys) { terminal.type(keys); }
  void configure(const std::string& configuration) { dir.write("PENNET.CFG", configuration); }
  std::string reply() const { return dir.read("reply.msg"); }
  const console::Screen& finalScreen() const { return terminal.shown(); }

  testing_support::TempDir dir;
  RecordingTerminal terminal;
  console::MemoryPlatform platform;
};

}  // namespace pennet_testing
