// No console to draw on: the final screen is written as text.
#include "console/windows/terminal.h"

#include "console/screen_text.h"
#include "console/windows/console_events.h"
#include "console/windows/host_io.h"

namespace console::windows {

using std::chrono::milliseconds;

TextTerminal::TextTerminal(std::unique_ptr<KeySource> keys) : keys_(std::move(keys)) {}

KeyInput TextTerminal::readKeys(milliseconds wait) { return keys_->read(wait); }

KeyInput TextTerminal::readWaitingKeys() { return keys_->readWaiting(); }

milliseconds TextTerminal::now() { return steadyNow(); }

void TextTerminal::releaseForChild(Screen&) { keys_->leaveProgramMode(); }

void TextTerminal::reclaimAfterChild(Screen&) { keys_->enterProgramMode(); }

void TextTerminal::writeReport(std::string_view text) { writeBytes(GetStdHandle(STD_ERROR_HANDLE), text); }

int TextTerminal::stopSignal() { return stopRequested(); }

void TextTerminal::finish(Screen& screen) {
  writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), screenText(screen));
  keys_->leaveProgramMode();
  markFinished();
}

}  // namespace console::windows
