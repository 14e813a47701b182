/*
 * Switches the terminals on standard input and output between the mode found at start and the
 * program's raw mode. The guard's constructor records both modes for each device in one
 * process-wide state; enter() and leave() then apply one or the other. The exit and terminate
 * hooks and the stop and continue handlers work on that same state, and its inProgramMode flag
 * tells whether there is anything to undo.
 */
#include "console/posix/terminal_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "console/posix/signals.h"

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
  // Stays -1 when the screen is no terminal, so no escape sequences end up in a file or pipe.
  int screenFd = -1;
  bool inProgramMode = false;
};
ModeState modeState;
std::terminate_handler previousTerminate = nullptr;

void restoreAtExit() { setStartMode(); }

void restoreAtTerminate() {
  setStartMode();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void makeKeyboardRaw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // With these two a read returns as soon as one byte is there, with no timer.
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

}  // namespace

bool programModeSet() { return modeState.inProgramMode; }

void setProgramMode() {
  for (int i = 0; i < modeState.count; ++i) tcsetattr(modeState.devices[i].fd, TCSANOW, &modeState.devices[i].program);
  modeState.inProgramMode = true;
}

void setStartMode(std::string_view lastBytes) {
  // Makes repeats harmless: the destructor or the exit hook after a leave() finds the flag down
  // and writes nothing.
  if (!modeState.inProgramMode) return;
  modeState.inProgramMode = false;
  // Written before the modes change back, while output processing is still off, so the terminal
  // gets lastBytes untranslated.
  if (modeState.screenFd >= 0) writeAll(modeState.screenFd, lastBytes, "\x1b[0m\x1b[?25h");
  for (int i = modeState.count - 1; i >= 0; --i) {
    tcsetattr(modeState.devices[i].fd, TCSANOW, &modeState.devices[i].start);
  }
}

void writeAll(int fd, std::string_view bytes, std::string_view more) {
  while (!bytes.empty() || !more.empty()) {
    iovec parts[2] = {{const_cast<char*>(bytes.data()), bytes.size()}, {const_cast<char*>(more.data()), more.size()}};
    ssize_t written = writev(fd, parts, 2);
    if (written > 0) {
      // A partial write may end in either part: with 5 and 4 bytes waiting and 7 written, the
      // first loses 5 and the second 2.
      const std::size_t fromBytes = std::min(bytes.size(), static_cast<std::size_t>(written));
      bytes.remove_prefix(fromBytes);
      more.remove_prefix(static_cast<std::size_t>(written) - fromBytes);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      // A full non-blocking descriptor gets up to a second to make room; after that the rest is
      // dropped, so a stuck terminal cannot hang the program.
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
    // One terminal must have one record. With two, setting the screen's mode second would bring
    // back the echo and line editing that the keyboard's mode had just turned off.
    Device* screen = (keyboard != nullptr && sameDevice(STDIN_FILENO, STDOUT_FILENO)) ? keyboard : addDevice(STDOUT_FILENO);
    if (screen != nullptr) {
      makeScreenRaw(screen->program);
      modeState.screenFd = STDOUT_FILENO;
    }
  }
  static bool restorersRegistered = false;
  // A second set_terminate would return restoreAtTerminate itself as the previous handler, which
  // would then call itself without end.
  if (!restorersRegistered) {
    restorersRegistered = true;
    std::atexit(restoreAtExit);
    previousTerminate = std::set_terminate(restoreAtTerminate);
  }
  enter();
}

TerminalMode::~TerminalMode() { leave(); }

void TerminalMode::enter() { setProgramMode(); }

void TerminalMode::leave(std::string_view lastBytes) {
  // Otherwise the screen is no terminal or its mode is already restored: the bytes go out plainly,
  // and setStartMode() has at most the keyboard to restore.
  if (modeState.inProgramMode && modeState.screenFd == STDOUT_FILENO) {
    setStartMode(lastBytes);
  } else {
    writeAll(STDOUT_FILENO, lastBytes);
    setStartMode();
  }
}

}  // namespace console::host
