// What the console needs from the place it is shown on: a real terminal, a scripted pipe, or memory.
#pragma once

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console/text.h"

namespace console {

struct KeyInput {
  std::vector<Text> keys;  // decoded key texts, oldest first
  bool ended = false;      // no key will ever come again (scripted input exhausted)
  bool keyWentDown = false;  // a key without a key text went down (Shift, Ctrl, Alt alone): it ends a pause
};

// A wait with no time limit of its own: it ends when input or a signal comes.
inline constexpr std::chrono::milliseconds waitWithoutLimit = std::chrono::hours(24 * 366);

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Where the system's cursor stands as the program starts (row, column): asked before the
  // program's first output that needs it, at most once.
  virtual std::pair<int, int> cursorAtStart() = 0;
  // Brings the display up to date with the screen; called whenever the program is about to wait.
  virtual void present(Screen& screen) = 0;
  // A screen that may be presented next, given while the program waits: the terminal may get its
  // display ready, so that presenting that screen then takes little more than a write.
  virtual void prepare(const Screen&) {}
  // The keys that have arrived. When none is waiting, waits up to `wait` for input, never longer;
  // a signal from outside or a resize ends the wait early.
  virtual KeyInput readKeys(std::chrono::milliseconds wait) = 0;
  // Every key that has already arrived, however many, without waiting: a pause takes them first so
  // that only a key typed during it ends it. A terminal whose reads bring every waiting key anyway
  // keeps this default.
  virtual KeyInput readWaitingKeys() { return readKeys(std::chrono::milliseconds(0)); }
  // A monotonic clock.
  virtual std::chrono::milliseconds now() = 0;
  virtual void soundBell() = 0;

  // Hands the terminal to a child process: the display presented, the mode the program found at
  // start, the cursor shown at the current position.
  virtual void releaseForChild(Screen& screen) = 0;
  // Takes the terminal back: the program's mode again, the current position from where the child
  // left the cursor; cells not written afterwards keep what the child printed.
  virtual void reclaimAfterChild(Screen& screen) = 0;

  // True when the screen is printed as lines of text as its rows change, not drawn: a screen that
  // changes by itself (a ticking clock) would print its rows again and again.
  virtual bool printsLines() { return false; }
  // True when both the keyboard and the screen are the terminal (the report then asks for a key).
  virtual bool interactive() = 0;
  // Plain text of the run-time error report, at the cursor (or to standard error when scripted).
  virtual void writeReport(std::string_view text) = 0;
  // Set once a signal from outside (SIGHUP, SIGTERM, SIGINT, SIGQUIT) asked the program to end: its number, else 0.
  virtual int stopSignal() = 0;
  // The program ends: the last screen stays in view (or is written out as text when scripted) and
  // the terminal is restored.
  virtual void finish(Screen& screen) = 0;
};

}  // namespace console
