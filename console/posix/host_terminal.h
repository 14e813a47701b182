// The terminals of this process: a real terminal on standard output (drawn on, or printed on line
// by line when it cannot move its cursor), or the scripted stand-in that draws nothing and writes
// the last screen as text. Either reads its keys from standard
// input, a terminal's or a script's.
#pragma once

#include <chrono>

#include "console/posix/key_reader.h"
#include "console/renderer.h"
#include "console/terminal.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_mode.h"

namespace console::host {

// What both share: the program's mode on whatever is a terminal, the keys, the clock, the signals.
class HostTerminal : public Terminal {
 public:
  KeyInput readKeys(std::chrono::milliseconds wait) override;
  KeyInput readWaitingKeys() override;
  std::chrono::milliseconds now() override;
  int stopSignal() override;

 protected:
  HostTerminal(bool keyboardIsTerminal, bool screenIsTerminal);

  TerminalMode mode_;
  KeyReader keys_;
};

class TtyTerminal : public HostTerminal {
 public:
  TtyTerminal(bool keyboardIsTerminal, RenderOptions options);

  std::pair<int, int> cursorAtStart() override;
  void present(Screen& screen) override;
  void prepare(const Screen& screen) override;
  void soundBell() override;
  void releaseForChild(Screen& screen) override;
  void reclaimAfterChild(Screen& screen) override;
  bool interactive() override;
  void writeReport(std::string_view text) override;
  void finish(Screen& screen) override;

  // How long the terminal may take to answer where its cursor is.
  static constexpr std::chrono::milliseconds cursorReportWait{200};

 private:
  // The terminal's cursor (row, column), as it reports it; nothing when it does not answer.
  std::optional<std::pair<int, int>> askCursorPosition();
  // The bytes that bring the terminal up to date with the screen.
  std::string update(Screen& screen, Renderer::HiddenCursor hidden = Renderer::HiddenCursor::leftWhereDrawn);
  void readSize();
  // Scrolls the terminal's rows top to bottom up by one line, as a line end below the window does.
  void scrollWindowRows(int top, int bottom);

  Renderer renderer_;
  TerminalSize size_;
  Screen* lastPresented_ = nullptr;
  bool reportWritten_ = false;
};

class ScriptedTerminal : public HostTerminal {
 public:
  explicit ScriptedTerminal(bool keyboardIsTerminal);

  std::pair<int, int> cursorAtStart() override;
  void present(Screen& screen) override;
  void soundBell() override;
  void releaseForChild(Screen& screen) override;
  void reclaimAfterChild(Screen& screen) override;
  bool interactive() override;
  void writeReport(std::string_view text) override;
  void finish(Screen& screen) override;
};

// A terminal that cannot move its cursor (TERM=dumb, or a terminfo entry without `cup`): whenever
// the program is about to wait, the rows that changed are printed as plain lines, and no control
// sequence is sent. The keys are read as from any terminal, one key at a time.
class LineTerminal : public HostTerminal {
 public:
  LineTerminal(bool keyboardIsTerminal, bool utf8);

  std::pair<int, int> cursorAtStart() override;
  void present(Screen& screen) override;
  bool printsLines() override { return true; }
  void soundBell() override;
  void releaseForChild(Screen& screen) override;
  void reclaimAfterChild(Screen& screen) override;
  bool interactive() override;
  void writeReport(std::string_view text) override;
  void finish(Screen& screen) override;

 private:
  bool utf8_;
};

// What the environment says of the terminal on standard output.
struct TerminalTraits {
  // Glyphs as UTF-8 when the locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8; the colour
  // depth from NO_COLOR, COLORTERM, TERM and the terminal's terminfo entry.
  RenderOptions render;
  // False for TERM=dumb and for a terminfo entry without `cup`.
  bool cursorAddressing = true;
};
TerminalTraits terminalFromEnvironment();

}  // namespace console::host
