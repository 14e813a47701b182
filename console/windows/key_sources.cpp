// Keys for the program: from the console's input, or from a pipe or a file.
#include "console/windows/terminal.h"

#include <algorithm>
#include <string>

#include "console/pc_keys.h"
#include "console/windows/console_events.h"
#include "console/windows/console_keys.h"
#include "console/windows/host_io.h"

namespace console::windows {

using std::chrono::milliseconds;

// ---- Keys of the console

ConsoleKeys::ConsoleKeys(HANDLE input) : input_(input) {
  GetConsoleMode(input_, &modeAtStart_);
  enterProgramMode();
}

ConsoleKeys::~ConsoleKeys() { leaveProgramMode(); }

void ConsoleKeys::enterProgramMode() {
  constexpr DWORD cooked = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                           ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  SetConsoleMode(input_, modeAtStart_ & ~cooked);
}

void ConsoleKeys::leaveProgramMode() { SetConsoleMode(input_, modeAtStart_); }

KeyInput ConsoleKeys::read(milliseconds wait) {
  const milliseconds deadline = steadyNow() + wait;
  KeyInput input;
  while (true) {
    if (takeBreakPress()) input.keys.push_back(extendedKey(ctrlBreakScanCode));
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      // The console is gone: no key will come again.
      input.ended = input.keys.empty();
      return input;
    }
    if (waiting > 0) {
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (ReadConsoleInputW(input_, records, 64, &got)) {
        for (DWORD i = 0; i < got; ++i) {
          if (records[i].EventType != KEY_EVENT) continue;
          const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
          const ConsoleKey key{event.wVirtualKeyCode, event.wVirtualScanCode, event.uChar.UnicodeChar, event.dwControlKeyState};
          // A character typed as Alt and keypad digits arrives as Alt goes up.
          if (!event.bKeyDown) {
            if (key.virtualKey == VK_MENU && key.character != 0) input.keys.push_back(keyTextOf(ConsoleKey{0, 0, key.character, 0}).value());
            continue;
          }
          std::optional<Text> text = keyTextOf(key);
          if (!text) {
            input.keyWentDown = true;
            continue;
          }
          for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) input.keys.push_back(*text);
        }
      }
    }
    if (!input.keys.empty() || input.keyWentDown) return input;
    const DWORD left = millisecondsUntil(deadline);
    if (left == 0) return input;
    // Idle waiting costs nothing: a handle is signalled as soon as a key or a console event arrives.
    if (consoleEventSignal() == nullptr) {
      WaitForSingleObject(input_, left);
    } else {
      const HANDLE handles[2] = {input_, consoleEventSignal()};
      if (WaitForMultipleObjects(2, handles, FALSE, left) == WAIT_OBJECT_0 + 1) return input;
    }
  }
}

// ---- Keys from a pipe or a file

namespace {
// How long one idle look at a pipe sleeps: a pipe has no handle to wait on for readiness.
constexpr milliseconds pipeLookWait{5};
}  // namespace

StreamKeys::StreamKeys(HANDLE input) : input_(input), isPipe_(GetFileType(input) == FILE_TYPE_PIPE) {
  decoder_.readEscapes(KeyDecoder::Escapes::escOnTheirOwn);
}

bool StreamKeys::readAvailable(std::string& bytes, DWORD most) {
  DWORD available = most;
  // A pipe that cannot be peeked at (its writer gone) may still hold bytes: a read tells.
  if (isPipe_ && !PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) available = most;
  if (available == 0) return true;
  bytes.resize(std::min(available, most));
  DWORD got = 0;
  if (!ReadFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got == 0) return false;
  bytes.resize(got);
  return true;
}

KeyInput StreamKeys::read(milliseconds wait) {
  const milliseconds deadline = steadyNow() + wait;
  KeyInput input;
  while (!ended_) {
    std::string bytes;
    if (!readAvailable(bytes, 1)) {
      input.keys = decoder_.flushPending();
      ended_ = true;
      break;
    }
    if (!bytes.empty()) {
      input.keys = decoder_.feed(bytes);
      if (!input.keys.empty()) break;
      continue;
    }
    const DWORD left = millisecondsUntil(deadline);
    if (left == 0 || stopRequested() != 0) break;
    Sleep(std::min<DWORD>(left, static_cast<DWORD>(pipeLookWait.count())));
  }
  input.ended = ended_ && input.keys.empty();
  return input;
}

KeyInput StreamKeys::readWaiting() {
  KeyInput input;
  while (!ended_) {
    std::string bytes;
    if (!readAvailable(bytes, 4096)) {
      for (Text& key : decoder_.flushPending()) input.keys.push_back(std::move(key));
      ended_ = true;
    } else if (bytes.empty()) {
      break;
    } else {
      for (Text& key : decoder_.feed(bytes)) input.keys.push_back(std::move(key));
    }
  }
  input.ended = ended_ && input.keys.empty();
  return input;
}

}  // namespace console::windows
