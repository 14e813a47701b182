#include <unistd.h>

#include "console/posix/host_terminal.h"
#include "console/screen_text.h"

namespace console::host {

ScriptedTerminal::ScriptedTerminal(bool keyboardIsTerminal) : HostTerminal(keyboardIsTerminal, false) {}

// Nothing on standard output tells where a cursor stands.
std::pair<int, int> ScriptedTerminal::cursorAtStart() { return {1, 1}; }

// Nothing is drawn while the program runs; the last screen is written at the finish.
void ScriptedTerminal::present(Screen&) {}

void ScriptedTerminal::soundBell() {}

void ScriptedTerminal::releaseForChild(Screen&) { mode_.leave(); }

void ScriptedTerminal::reclaimAfterChild(Screen&) { mode_.enter(); }

bool ScriptedTerminal::interactive() { return false; }

void ScriptedTerminal::writeReport(std::string_view text) { writeAll(STDERR_FILENO, text); }

void ScriptedTerminal::finish(Screen& screen) {
  writeAll(STDOUT_FILENO, screenText(screen));
  mode_.leave();
}

}  // namespace console::host
