// The screen and keyboard of the DOS machine: the screen model together with the keyboard queue,
// pauses and tones, shown on a Terminal.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
#include "console/text.h"

namespace console {

// The length of a pause of n seconds in ticks: 18n plus n/5 rounded (36 for 2 s, 55 for 3 s).
long pauseTicks(long seconds);

class ScreenAndKeyboard {
 public:
  explicit ScreenAndKeyboard(Terminal& terminal);

  // The screen, with where the program started settled, to be read or shown.
  Screen& screen() {
    screen_.settleStart();
    return screen_;
  }
  const Screen& screen() const { return screen_; }
  Terminal& terminal() { return terminal_; }
  // True when both the keyboard and the screen are the terminal: only then is a key wait that is
  // there for a person to read something worth it.
  bool readByAPerson() { return terminal_.interactive(); }

  void setColours(int foreground, int background) { screen_.setColours(foreground, background); }
  void clearScreen() { screen_.clearScreen(); }
  void placeCursor(std::optional<int> row, std::optional<int> column, CursorShown shown = CursorShown::unchanged) {
    screen_.placeCursor(row, column, shown);
  }
  void showCursor() { screen_.placeCursor(std::nullopt, std::nullopt, CursorShown::shown); }
  void printText(std::string_view text, LineEnd ending) { screen_.printText(text, ending); }
  void printGlyphs(std::string_view text) { screen_.printGlyphs(text); }
  void setTextWindow(int top, int bottom) { screen_.setTextWindow(top, bottom); }
  void resetTextWindow() { screen_.resetTextWindow(); }
  void printCentred(int row, std::string_view text) { screen_.printCentred(row, text); }
  void printCentredGlyphs(int row, std::string_view text) { screen_.printCentredGlyphs(row, text); }
  void drawFrame(int left, int right, int top, int bottom) { screen_.drawFrame(left, right, top, bottom); }

  // The oldest waiting key text, or the empty text. When no key is waiting it sleeps on the input
  // until a key, a signal or a resize comes (or the time given to wakeWithin has passed), so that a
  // polling loop wakes the processor only when something happens. Scripted input that has run out
  // raises run-time error 62; a stop from outside ends the program.
  Text pollKey();
  // The same; while no key is waiting, once the display is up to date and after a pause, the work
  // takes one short step a call (true while some is left) until it is done, a key comes or the
  // wait's time is up. Work that keeps the processor busy for long should pause first: the other
  // side of a pseudo-terminal takes the bytes just written on the processor that wrote them.
  using AheadWork = std::function<bool()>;
  Text pollKey(const AheadWork& ahead, std::chrono::milliseconds pause = {});
  // The screen changes by itself within this time (a clock's next second): the next poll that finds
  // no key returns by then.
  void wakeWithin(std::chrono::milliseconds limit) { wakeLimit_ = limit; }
  // Waits n seconds, or less when a key is pressed meanwhile; keys waiting before the pause do not
  // shorten it, and the key that ends it stays queued. n = 0 waits for a key only.
  void pauseSeconds(long seconds);
  // Starts a tone and returns at once; 1 to 36 Hz raises run-time error 5.
  void playTone(int frequency, int ticks);

  // Draws ahead, while the program waits, what the screen may show next: `draw` works on the screen
  // as usual and says whether it drew something to keep, the terminal gets that display ready, and
  // then the screen is as it was before. The drawings made since the screen last changed are kept
  // side by side; the new one's number, or nothing when there was none to keep or it met a run-time
  // error: the program's own drawing meets that error when its time comes.
  std::optional<std::size_t> drawAhead(const std::function<bool()>& draw);
  // The screen becomes drawing `number`, when it is still as it was before the drawings: true then,
  // else nothing changes. Every drawing is let go either way.
  bool showDrawnAhead(std::size_t number);
  void dropDrawnAhead();

  // Brings the display up to date (the screen's bells included).
  void present();
  // A stop from outside (a signal) ends the program; long loops ask often.
  void checkStop();
  // Brings the display up to date and waits a moment without taking keys, then checks for a stop.
  void idle(std::chrono::milliseconds wait);

 private:
  // Moves the keys the terminal has into the queue; true when there were any.
  bool takeInput(std::chrono::milliseconds wait);
  // Moves every key that has already arrived into the queue.
  void takeWaitingInput();
  bool queueInput(KeyInput input);
  void waitForNewKey();
  void waitWorkingAhead(const AheadWork& ahead, std::chrono::milliseconds pause);

  Terminal& terminal_;
  Screen screen_;
  std::deque<Text> queue_;
  bool inputEnded_ = false;
  std::optional<std::chrono::milliseconds> wakeLimit_;
  // The screen the drawings ahead were made on, and each drawing, by number.
  std::optional<Screen> drawnFrom_;
  std::deque<Screen> drawnAhead_;
};

}  // namespace console
