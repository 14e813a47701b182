#include "console/posix/terminal_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace console::host {

namespace {

// A terminal device among standard input and output, with its mode at start and the program's.
struct Device {
  int fd = -1;
  termios start{};
  termios program{};
};

// Process-wide, so the exit and terminate paths can restore what the guard set.
struct ModeState {
  Device devices[2];
  int count = 0;
  int screenFd = -1;
  bool inProgramMode = false;
};
ModeState modeState;
std::terminate_handler previousTerminate = nullptr;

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

void applyProgramMode() {
  for (int i = 0; i < modeState.count; ++i) tcsetattr(modeState.devices[i].fd, TCSANOW, &modeState.devices[i].program);
  modeState.inProgramMode = true;
}

void restoreStartMode() {
  if (!modeState.inProgramMode) return;
  modeState.inProgramMode = false;
  if (modeState.screenFd >= 0) writeAll(modeState.screenFd, "\x1b[0m\x1b[?25h");
  for (int i = modeState.count - 1; i >= 0; --i) {
    tcsetattr(modeState.devices[i].fd, TCSANOW, &modeState.devices[i].start);
  }
}

void restoreAtExit() { restoreStartMode(); }

void restoreAtTerminate() {
  restoreStartMode();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void makeKeyboardRaw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

void makeScreenRaw(termios& mode) { mode.c_oflag &= ~static_cast<tcflag_t>(OPOST); }

bool sameDevice(int a, int b) {
  struct stat first {}, second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Adds a terminal to the guarded devices; false when its mode cannot be read.
Device* addDevice(int fd) {
  Device& device = modeState.devices[modeState.count];
  if (tcgetattr(fd, &device.start) != 0) return nullptr;
  device.fd = fd;
  device.program = device.start;
  ++modeState.count;
  return &device;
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
  const bool inProgramMode = modeState.inProgramMode;
  restoreStartMode();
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
  if (inProgramMode) applyProgramMode();
  resizeSeen = 1;
  wakeWaiters();
  errno = savedErrno;
}

// Going on after any stop (SIGSTOP too, which cannot be caught): the shell may have set the
// terminal to its own mode meanwhile, and may have written over the screen.
extern "C" void resumeAfterStop(int) {
  const int savedErrno = errno;
  if (modeState.inProgramMode) applyProgramMode();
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

}  // namespace

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

TerminalMode::TerminalMode(bool keyboardIsTerminal, bool screenIsTerminal) {
  recordSignals();
  modeState = {};
  Device* keyboard = keyboardIsTerminal ? addDevice(STDIN_FILENO) : nullptr;
  if (keyboard != nullptr) makeKeyboardRaw(keyboard->program);
  if (screenIsTerminal) {
    Device* screen = (keyboard != nullptr && sameDevice(STDIN_FILENO, STDOUT_FILENO)) ? keyboard : addDevice(STDOUT_FILENO);
    if (screen != nullptr) {
      makeScreenRaw(screen->program);
      modeState.screenFd = STDOUT_FILENO;
    }
  }
  static bool restorersRegistered = false;
  if (!restorersRegistered) {
    restorersRegistered = true;
    std::atexit(restoreAtExit);
    previousTerminate = std::set_terminate(restoreAtTerminate);
  }
  enter();
}

TerminalMode::~TerminalMode() { leave(); }

void TerminalMode::enter() { applyProgramMode(); }

void TerminalMode::leave() { restoreStartMode(); }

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
