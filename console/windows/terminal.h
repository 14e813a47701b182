// The terminals of a Windows process: the console itself (cells written with WriteConsoleOutputW,
// keys read with ReadConsoleInputW), or, when standard output is no console, the scripted stand-in
// that draws nothing and writes the last screen as text. Keys come from the console or from the
// bytes of standard input.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>

#include "console/key_decoder.h"
#include "console/terminal.h"

namespace console::windows {

// Where the keys come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The keys that have arrived; when none is waiting, waits up to `wait` on the input handle.
  virtual KeyInput read(std::chrono::milliseconds wait) = 0;
  // Every key that has arrived, without waiting (a console's reads bring them all anyway).
  virtual KeyInput readWaiting() { return read(std::chrono::milliseconds(0)); }
  virtual bool isConsole() const = 0;
  // The console's input in the program's mode, or in the mode found at start (for a child).
  virtual void enterProgramMode() {}
  virtual void leaveProgramMode() {}
};

// Key events of the console input: no line editing or echo, Ctrl-C a key (character 3).
class ConsoleKeys : public KeySource {
 public:
  explicit ConsoleKeys(HANDLE input);
  ~ConsoleKeys() override;
  ConsoleKeys(const ConsoleKeys&) = delete;
  ConsoleKeys& operator=(const ConsoleKeys&) = delete;

  KeyInput read(std::chrono::milliseconds wait) override;
  bool isConsole() const override { return true; }
  void enterProgramMode() override;
  void leaveProgramMode() override;

 private:
  HANDLE input_;
  DWORD modeAtStart_ = 0;
};

// The bytes of a pipe or a file, decoded as a terminal's would be; their end ends the keys.
class StreamKeys : public KeySource {
 public:
  explicit StreamKeys(HANDLE input);
  // A script's bytes are taken one at a time, so that none beyond the key being decided is read:
  // what follows is left for a child that the program starts (F10's shell, the spell checker).
  KeyInput read(std::chrono::milliseconds wait) override;
  KeyInput readWaiting() override;
  bool isConsole() const override { return false; }

 private:
  // Up to `most` bytes that can be taken without waiting; false at the end of the input.
  bool readAvailable(std::string& bytes, DWORD most);

  HANDLE input_;
  bool isPipe_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

// What both share: the keys, the clock, the console's events.
class HostTerminal : public Terminal {
 public:
  KeyInput readKeys(std::chrono::milliseconds wait) override;
  KeyInput readWaitingKeys() override;
  std::chrono::milliseconds now() override;
  int stopSignal() override;

 protected:
  explicit HostTerminal(std::unique_ptr<KeySource> keys);

  std::unique_ptr<KeySource> keys_;
};

// The console's screen buffer: the grid at the top-left of its visible window.
class ConsoleTerminal : public HostTerminal {
 public:
  // Without colours (`colourless`) the cells are drawn as a monochrome screen shows them.
  ConsoleTerminal(HANDLE output, std::unique_ptr<KeySource> keys, bool colourless);

  std::pair<int, int> cursorAtStart() override;
  void present(Screen& screen) override;
  void soundBell() override;
  void releaseForChild(Screen& screen) override;
  void reclaimAfterChild(Screen& screen) override;
  bool interactive() override;
  void writeReport(std::string_view text) override;
  void finish(Screen& screen) override;

 private:
  void findOrigin();
  void writeCells(const Screen& screen, int row, int firstColumn, int lastColumn);
  void blankWindow();
  void showCursor(const Screen& screen);

  HANDLE output_;
  bool colourless_;
  COORD origin_{0, 0};  // the buffer cell of row 1, column 1
  CONSOLE_CURSOR_INFO cursorAtStart_{25, TRUE};
  std::optional<std::pair<COORD, bool>> cursorShown_;  // where the cursor was last put, and whether visible
  Screen* lastPresented_ = nullptr;
  bool reportWritten_ = false;
};

// Standard output is no console: nothing is drawn; the last screen is written as text at the end,
// the report goes to standard error.
class TextTerminal : public HostTerminal {
 public:
  explicit TextTerminal(std::unique_ptr<KeySource> keys);

  std::pair<int, int> cursorAtStart() override { return {1, 1}; }
  void present(Screen&) override {}
  void soundBell() override {}
  void releaseForChild(Screen&) override;
  void reclaimAfterChild(Screen&) override;
  bool interactive() override { return false; }
  void writeReport(std::string_view text) override;
  void finish(Screen& screen) override;
};

}  // namespace console::windows
