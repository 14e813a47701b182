// The console's events (Ctrl-C and Ctrl-Break from outside, the window closing, the session
// ending), recorded by the handler that Windows calls and acted on by the program.
#pragma once

#include <windows.h>

namespace console::windows {

// Installs the handler; from then on the events are recorded.
void watchConsoleEvents();
// The program has put everything away: a closing console need not wait any longer.
void markFinished();
// Whether Ctrl-Break was pressed since the last call.
bool takeBreakPress();
// The stop that an event asks for (1 a hang-up, 2 an interrupt), 0 when none did.
int stopRequested();
// Set by every event, so that a wait for keys ends at once; nothing before the handler is installed.
HANDLE consoleEventSignal();

}  // namespace console::windows
