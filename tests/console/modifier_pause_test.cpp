// A key that goes down without a key text of its own (Shift, Ctrl or Alt alone) ends a pause, as
// on the PC, and leaves nothing in the key queue.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/screen_and_keyboard.h"
#include "console/testing/memory_terminal.h"

namespace {

using namespace std::chrono_literals;

// A terminal on which a modifier goes down once the clock reaches a moment.
class ModifierTerminal : public console::MemoryTerminal {
 public:
  explicit ModifierTerminal(std::chrono::milliseconds when) : when_(when) { keepInputOpen(true); }

  console::KeyInput readKeys(std::chrono::milliseconds wait) override {
    // The modifier is input too: a wait ends when it goes down.
    if (!pressed_) wait = std::min(wait, std::max(when_ - clock(), std::chrono::milliseconds(0)));
    console::KeyInput input = MemoryTerminal::readKeys(wait);
    if (!pressed_ && clock() >= when_) {
      pressed_ = true;
      input.keyWentDown = true;
    }
    return input;
  }

 private:
  std::chrono::milliseconds when_;
  bool pressed_ = false;
};

TEST(ModifierPause, AModifierAloneEndsThePauseAndQueuesNoKey) {
  ModifierTerminal terminal(500ms);
  console::ScreenAndKeyboard screenAndKeyboard(terminal);
  screenAndKeyboard.pauseSeconds(2);
  EXPECT_GE(terminal.clock(), 500ms);
  EXPECT_LT(terminal.clock(), 1000ms) << "the pause ran on past the key press";
  EXPECT_EQ(screenAndKeyboard.pollKey(), "");
}

TEST(ModifierPause, AModifierEndsAWaitForAKey) {
  ModifierTerminal terminal(3000ms);
  console::ScreenAndKeyboard screenAndKeyboard(terminal);
  screenAndKeyboard.pauseSeconds(0);
  EXPECT_GE(terminal.clock(), 3000ms);
  EXPECT_LT(terminal.clock(), 3200ms);
}

}  // namespace
