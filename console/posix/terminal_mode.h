// The process-wide side of a real terminal: the program's raw mode, set in one place and undone by
// one guard, and the signals from outside, which the handlers only record.
#pragma once

#include <string_view>

namespace console::host {

// Writes every byte, retrying partial writes and interrupted calls; gives up quietly when the
// descriptor is gone (a hung-up terminal, a closed pipe).
void writeAll(int fd, std::string_view bytes);

// Records the signals from outside (see stopSignal) and puts whichever of standard input and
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
  // The mode found at start, the colours reset and the cursor shown.
  void leave();
};

// The first of SIGHUP, SIGTERM, SIGINT and SIGQUIT that arrived, else 0 (a signal the process was
// started with ignored stays ignored). The handlers only record; the program acts on the record.
// A SIGPIPE only makes the write fail. A SIGTSTP stops the program with the terminal as it was
// found; at SIGCONT (after any stop) the program's mode comes back and the screen is drawn anew.
int stopSignal();
// After a SIGQUIT the program, its terminal restored and its files closed, ends by that signal
// (with its core dump); after any other stop this returns.
void endAsTheStopSignalWould();
// True once after every resize of the terminal.
bool takeResize();
// Readable once a signal has been recorded since the last drain (-1 when there is no such pipe):
// a wait on input that also waits on it cannot miss a signal that came just before it began.
int signalWakeFd();
void drainSignalWakes();

}  // namespace console::host
