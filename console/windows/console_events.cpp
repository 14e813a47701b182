#include "console/windows/console_events.h"

#include <atomic>

#include "console/host.h"

namespace console::windows {
namespace {

std::atomic<bool> breakPressed{false};
std::atomic<int> stopRequest{0};
HANDLE finished = nullptr;  // set once the program has ended, so that a closing console waits for it
HANDLE eventSeen = nullptr;  // set by every console event, so that a wait for keys ends at once

// The console's window closing, or the session ending, stops the program like a hang-up; Ctrl-C
// sent from outside (the keyboard's Ctrl-C is a key while the program reads the console) like an
// interrupt.
constexpr int hangUp = 1;
constexpr int interrupt = 2;
// How long a closing console may wait for the program to put everything away (Windows allows 5 s).
constexpr DWORD closingWait = 3000;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (eventSeen != nullptr) SetEvent(eventSeen);
  switch (event) {
    case CTRL_C_EVENT: stopRequest = interrupt; return TRUE;
    case CTRL_BREAK_EVENT: breakPressed = true; return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      stopRequest = hangUp;
      if (finished != nullptr) WaitForSingleObject(finished, closingWait);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void watchConsoleEvents() {
  if (finished == nullptr) finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (eventSeen == nullptr) eventSeen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void markFinished() {
  if (finished != nullptr) SetEvent(finished);
}

bool takeBreakPress() { return breakPressed.exchange(false); }

int stopRequested() { return stopRequest; }

HANDLE consoleEventSignal() { return eventSeen; }

}  // namespace console::windows

namespace console::host {

void watchForStops() { windows::watchConsoleEvents(); }

int stopSignal() { return windows::stopRequested(); }

}  // namespace console::host
