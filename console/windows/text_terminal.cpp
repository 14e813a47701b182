// No console to draw on: the final screen is written as text.
#include "console/windows/terminal.h"

#include "console/screen_text.h"
#include "console/windows/console_events.h"
#include "console/windows/host_io.h"

namespace console::windows {

TextTerminal::TextTerminal(std::unique_ptr<KeySource> keys) : HostTerminal(std::move(keys)) {}

// Only the input mode changes hands, as nothing was drawn that a child could overwrite; with
// StreamKeys, which overrides neither mode call, this does nothing.
void TextTerminal::releaseForChild(Screen&) { keys_->leaveProgramMode(); }

void TextTerminal::reclaimAfterChild(Screen&) { keys_->enterProgramMode(); }

void TextTerminal::writeReport(std::string_view text) { writeBytes(GetStdHandle(STD_ERROR_HANDLE), text); }

// As present is empty here, this is where the screen's contents first reach standard output.
void TextTerminal::finish(Screen& screen) {
  writeBytes(GetStdHandle(STD_OUTPUT_HANDLE), screenText(screen));
  keys_->leaveProgramMode();
  markFinished();
}

}  // namespace console::windows
