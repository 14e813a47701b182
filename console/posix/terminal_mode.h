// The process-wide side of a real terminal: the program's raw mode, set in one place and undone by
// one guard.
#pragma once

#include <string_view>

namespace console::host {

// Writes every byte (of `bytes`, then of `more`, in one call where the descriptor takes them all),
// retrying partial writes and interrupted calls; gives up quietly when the descriptor is gone (a
// hung-up terminal, a closed pipe).
void writeAll(int fd, std::string_view bytes, std::string_view more = {});

// Installs the signal handlers (console/posix/signals.h) and puts whichever of standard input and
// standard output are terminals into the program's mode:
// the keyboard raw (no echo, no line editing, no signals from keys, no flow control, no CR/NL
// translation), the screen without output processing. The mode found at start is restored, the
// colours reset and the cursor shown, by leave(), by the destructor, at exit and at a terminate.
class TerminalMode {
 public:
  TerminalMode(bool keyboardIsTerminal, bool screenIsTerminal);
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // The program's mode (again, after a child).
  void enter();
  // The mode found at start, the colours reset and the cursor shown; `lastBytes` go to standard
  // output first, in the same write where it is the terminal whose mode is restored.
  void leave(std::string_view lastBytes = {});
};

// For the stop and continue handlers as well as the guard (async-signal-safe): whether the
// program's mode is set, and setting it or the mode found at start (with the colours reset and the
// cursor shown).
bool programModeSet();
void setProgramMode();
void setStartMode(std::string_view lastBytes = {});

}  // namespace console::host
