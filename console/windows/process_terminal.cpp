// The terminal of the process: the console when there is one, else text on the standard output.
#include "console/host.h"
#include "console/windows/console_events.h"
#include "console/windows/host_io.h"
#include "console/windows/terminal.h"

namespace console {

namespace windows {

HostTerminal::HostTerminal(std::unique_ptr<KeySource> keys) : keys_(std::move(keys)) {}

KeyInput HostTerminal::readKeys(std::chrono::milliseconds wait) { return keys_->read(wait); }

KeyInput HostTerminal::readWaitingKeys() { return keys_->readWaiting(); }

std::chrono::milliseconds HostTerminal::now() { return steadyNow(); }

int HostTerminal::stopSignal() { return stopRequested(); }

namespace {

// NO_COLOR, set and not empty, asks for no colour at all.
bool noColourAsked() {
  wchar_t first[2];
  return GetEnvironmentVariableW(L"NO_COLOR", first, 2) > 0;
}

}  // namespace

}  // namespace windows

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
  if (windows::isConsoleHandle(output)) {
    return std::make_unique<windows::ConsoleTerminal>(output, std::move(keys), windows::noColourAsked());
  }
  return std::make_unique<windows::TextTerminal>(std::move(keys));
}

}  // namespace console
