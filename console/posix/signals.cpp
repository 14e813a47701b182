#include "console/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/host.h"
#include "console/posix/terminal_mode.h"

namespace console::host {

namespace {

volatile std::sig_atomic_t stopSignalSeen = 0;
volatile std::sig_atomic_t resizeSeen = 0;
// Each recorded signal also puts a byte into this pipe, so that a wait on the input that began
// just before the signal still ends at once.
int wakePipe[2] = {-1, -1};

void wakeWaiters() {
  if (wakePipe[1] < 0) return;
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);  // a full pipe wakes anyway
  errno = saved;
}

extern "C" void recordStop(int signal) {
  if (stopSignalSeen == 0) stopSignalSeen = signal;
  wakeWaiters();
}
extern "C" void recordResize(int) {
  resizeSeen = 1;
  wakeWaiters();
}

void handle(int signal, void (*handler)(int), bool unlessIgnored);

// A stop from outside (SIGTSTP): the terminal is given back as it was found while the program is
// stopped; when it goes on, the program's mode comes back and the whole screen is drawn again.
// Only async-signal-safe calls.
extern "C" void stopWithTerminalRestored(int) {
  const int savedErrno = errno;
  const bool inProgramMode = programModeSet();
  setStartMode();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &standard, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Going on after SIGCONT.
  handle(SIGTSTP, stopWithTerminalRestored, true);
  if (inProgramMode) setProgramMode();
  resizeSeen = 1;
  wakeWaiters();
  errno = savedErrno;
}

// Going on after any stop (SIGSTOP too, which cannot be caught): the shell may have set the
// terminal to its own mode meanwhile, and may have written over the screen.
extern "C" void resumeAfterStop(int) {
  const int savedErrno = errno;
  if (programModeSet()) setProgramMode();
  resizeSeen = 1;
  wakeWaiters();
  errno = savedErrno;
}
extern "C" void ignoreBrokenPipe(int) {}

void handle(int signal, void (*handler)(int), bool unlessIgnored) {
  struct sigaction action {};
  if (unlessIgnored && sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll() wakes up and the program looks at the record
  sigaction(signal, &action, nullptr);
}

}  // namespace

void recordSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) handle(signal, recordStop, true);
  handle(SIGWINCH, recordResize, false);
  handle(SIGTSTP, stopWithTerminalRestored, true);
  handle(SIGCONT, resumeAfterStop, false);
  handle(SIGPIPE, ignoreBrokenPipe, false);
}

void watchForStops() { recordSignals(); }

int stopSignal() { return stopSignalSeen; }

void endAsTheStopSignalWould() {
  if (stopSignalSeen != SIGQUIT) return;
  signal(SIGQUIT, SIG_DFL);
  raise(SIGQUIT);
}

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWakes() {
  char bytes[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool takeResize() {
  if (resizeSeen == 0) return false;
  resizeSeen = 0;
  return true;
}

}  // namespace console::host
