#include "console/windows/terminal.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "console/screen_text.h"
#include "console/host.h"
#include "console/screen.h"
#include "console/windows/console_keys.h"
#include "console/windows/wide_text.h"

namespace console::windows {
namespace {

using std::chrono::milliseconds;

// Console events, recorded by the handler and acted on by the program.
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

void watchConsoleEvents() {
  if (finished == nullptr) finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (eventSeen == nullptr) eventSeen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void markFinished() {
  if (finished != nullptr) SetEvent(finished);
}

milliseconds steadyNow() {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

DWORD millisecondsUntil(milliseconds deadline) {
  return static_cast<DWORD>(std::clamp<long long>((deadline - steadyNow()).count(), 0, 1'000'000));
}

void writeBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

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
    if (breakPressed.exchange(false)) input.keys.push_back(Text{'\0', '\0'});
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
    if (eventSeen == nullptr) {
      WaitForSingleObject(input_, left);
    } else {
      const HANDLE handles[2] = {input_, eventSeen};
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

bool StreamKeys::readAvailable(std::string& bytes) {
  DWORD available = 4096;
  // A pipe that cannot be peeked at (its writer gone) may still hold bytes: a read tells.
  if (isPipe_ && !PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) available = 4096;
  if (available == 0) return true;
  bytes.resize(std::min<DWORD>(available, 4096));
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
    if (!readAvailable(bytes)) {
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
    if (left == 0 || stopRequest != 0) break;
    Sleep(std::min<DWORD>(left, static_cast<DWORD>(pipeLookWait.count())));
  }
  input.ended = ended_ && input.keys.empty();
  return input;
}

// ---- The console's screen

ConsoleTerminal::ConsoleTerminal(HANDLE output, std::unique_ptr<KeySource> keys) : output_(output), keys_(std::move(keys)) {
  GetConsoleCursorInfo(output_, &cursorAtStart_);
  findOrigin();
}

void ConsoleTerminal::findOrigin() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) origin_ = {info.srWindow.Left, info.srWindow.Top};
}

namespace {
// The cursor of the screen buffer as a grid position (row, column), clipped to the grid.
std::pair<int, int> cursorOnGrid(HANDLE output, COORD origin) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return {1, 1};
  return {std::clamp(info.dwCursorPosition.Y - origin.Y + 1, 1, screenRows),
          std::clamp(info.dwCursorPosition.X - origin.X + 1, 1, screenColumns)};
}
}  // namespace

std::pair<int, int> ConsoleTerminal::cursorAtStart() { return cursorOnGrid(output_, origin_); }

// Attributes go to the console as they are: bits 0-3 the foreground, 4-6 the background, and the
// blinking bit, which the console cannot show, as its bright-background bit.
void ConsoleTerminal::writeCells(const Screen& screen, int row, int firstColumn, int lastColumn) {
  std::vector<CHAR_INFO> cells;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const Cell& cell = screen.cell(row, column);
    CHAR_INFO info{};
    info.Char.UnicodeChar = glyphOf(cell.character);
    info.Attributes = cell.attribute;
    cells.push_back(info);
  }
  const SHORT top = static_cast<SHORT>(origin_.Y + row - 1);
  SMALL_RECT area{static_cast<SHORT>(origin_.X + firstColumn - 1), top, static_cast<SHORT>(origin_.X + lastColumn - 1), top};
  WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(cells.size()), 1}, {0, 0}, &area);
}

// A clear blanks the whole visible window, so that nothing of an earlier program stays beside or
// below the grid.
void ConsoleTerminal::blankWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', width, {info.srWindow.Left, y}, &done);
    FillConsoleOutputAttribute(output_, 0x07, width, {info.srWindow.Left, y}, &done);
  }
}

void ConsoleTerminal::showCursor(const Screen& screen) {
  if (!screen.touched()) return;  // until the program writes, the cursor stays as the system left it
  const COORD at{static_cast<SHORT>(origin_.X + std::min(screen.column(), screenColumns) - 1),
                 static_cast<SHORT>(origin_.Y + screen.row() - 1)};
  const bool visible = screen.cursorShown();
  if (cursorShown_ && cursorShown_->first.X == at.X && cursorShown_->first.Y == at.Y && cursorShown_->second == visible) return;
  SetConsoleCursorPosition(output_, at);
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = visible;
  SetConsoleCursorInfo(output_, &shape);
  cursorShown_ = {at, visible};
}

void ConsoleTerminal::present(Screen& screen) {
  lastPresented_ = &screen;
  const bool everything = screen.clearedSincePresented();
  if (everything) blankWindow();
  for (int row = 1; row <= screenRows; ++row) {
    for (int column = 1; column <= screenColumns;) {
      if (!everything && !screen.written(row, column)) {
        ++column;
        continue;
      }
      int last = column;
      while (last < screenColumns && (everything || screen.written(row, last + 1))) ++last;
      writeCells(screen, row, column, last);
      column = last + 1;
    }
  }
  screen.markPresented();
  showCursor(screen);
}

KeyInput ConsoleTerminal::readKeys(milliseconds wait) { return keys_->read(wait); }

milliseconds ConsoleTerminal::now() { return steadyNow(); }

void ConsoleTerminal::soundBell() { MessageBeep(MB_OK); }

void ConsoleTerminal::releaseForChild(Screen& screen) {
  present(screen);
  keys_->leaveProgramMode();
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = TRUE;
  SetConsoleCursorInfo(output_, &shape);
  cursorShown_.reset();
}

void ConsoleTerminal::reclaimAfterChild(Screen& screen) {
  keys_->enterProgramMode();
  // The child may have scrolled the buffer: the grid goes to the window as it is now.
  findOrigin();
  auto [row, column] = cursorOnGrid(output_, origin_);
  screen.moveAfterChild(row, column);
  cursorShown_.reset();
}

bool ConsoleTerminal::interactive() { return keys_->isConsole(); }

void ConsoleTerminal::writeReport(std::string_view text) {
  if (!reportWritten_ && lastPresented_ != nullptr) present(*lastPresented_);
  reportWritten_ = true;
  const std::wstring wide = wideOf(text);
  DWORD written = 0;
  WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

int ConsoleTerminal::stopSignal() { return stopRequest; }

void ConsoleTerminal::finish(Screen& screen) {
  // After a report the cursor stays behind its text instead of going back to the screen's position.
  if (!reportWritten_) present(screen);
  keys_->leaveProgramMode();
  CONSOLE_CURSOR_INFO shape = cursorAtStart_;
  shape.bVisible = TRUE;
  SetConsoleCursorInfo(output_, &shape);
  markFinished();
}

// ---- No console to draw on

TextTerminal::TextTerminal(std::unique_ptr<KeySource> keys) : keys_(std::move(keys)) {}

KeyInput TextTerminal::readKeys(milliseconds wait) { return keys_->read(wait); }

milliseconds TextTerminal::now() { return steadyNow(); }

void TextTerminal::releaseForChild(Screen&) { keys_->leaveProgramMode(); }

void TextTerminal::reclaimAfterChild(Screen&) { keys_->enterProgramMode(); }

void TextTerminal::writeReport(std::string_view text) { writeBytes(GetStdHandle(STD_ERROR_HANDLE), text); }

int TextTerminal::stopSignal() { return stopRequest; }

void TextTerminal::finish(Screen& screen) {
  writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), screenText(screen));
  keys_->leaveProgramMode();
  markFinished();
}

}  // namespace console::windows

namespace console {

std::unique_ptr<Terminal> openProcessTerminal() {
  windows::watchConsoleEvents();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  std::unique_ptr<windows::KeySource> keys;
  if (windows::isConsoleHandle(input)) {
    keys = std::make_unique<windows::ConsoleKeys>(input);
  } else {
    keys = std::make_unique<windows::StreamKeys>(input);
  }
  if (windows::isConsoleHandle(output)) return std::make_unique<windows::ConsoleTerminal>(output, std::move(keys));
  return std::make_unique<windows::TextTerminal>(std::move(keys));
}

}  // namespace console
