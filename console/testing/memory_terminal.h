// A terminal held in memory, for tests: a scripted key queue, a fake clock that moves only when
// the program waits, and a record of what the program showed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal.h"

namespace console {

class MemoryTerminal : public Terminal {
 public:
  // Keys already waiting when the program next reads the keyboard.
  void type(const Text& key);
  void type(const std::vector<Text>& keys);
  // A key that arrives once the fake clock reaches this many milliseconds.
  void typeAt(std::chrono::milliseconds when, const Text& key);
  // With keepInputOpen, running out of keys does not end the input (a test that never ends the
  // program must then stop it otherwise); by default the input ends when the script is used up.
  void keepInputOpen(bool open);
  // Where the cursor stands at start, and where a child leaves it.
  void setCursorAtStart(int row, int column);
  void setCursorAfterChild(int row, int column);
  void setInteractive(bool interactive);
  void requestStop(int signal);

  // What happened.
  int bells() const { return bells_; }
  int presents() const { return presents_; }
  int childReleases() const { return childReleases_; }
  const std::string& report() const { return report_; }
  bool finished() const { return finished_; }
  std::chrono::milliseconds clock() const { return clock_; }
  // The screen as it was at the last present or at the finish.
  const Screen& shown() const { return shown_; }

  std::pair<int, int> cursorAtStart() override;
  void present(Screen& screen) override;
  KeyInput readKeys(std::chrono::milliseconds wait) override;
  std::chrono::milliseconds now() override;
  void soundBell() override;
  void releaseForChild(Screen& screen) override;
  void reclaimAfterChild(Screen& screen) override;
  bool interactive() override;
  void writeReport(std::string_view text) override;
  int stopSignal() override;
  void finish(Screen& screen) override;

 private:
  struct TimedKey {
    std::chrono::milliseconds when;
    Text key;
  };
  std::vector<Text> waiting_;
  std::vector<TimedKey> timed_;
  bool keepOpen_ = false;
  std::pair<int, int> start_{1, 1};
  std::optional<std::pair<int, int>> afterChild_;
  bool interactive_ = false;
  int stopSignal_ = 0;
  int bells_ = 0;
  int presents_ = 0;
  int childReleases_ = 0;
  std::string report_;
  bool finished_ = false;
  std::chrono::milliseconds clock_{0};
  Screen shown_;
};

}  // namespace console
