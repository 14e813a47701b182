// The signals from outside. Most handlers only record what came, for the program to act on; the
// stop handler alone acts itself, since a stopped program cannot: it gives the terminal back as it
// was found, stops, and takes it again when the program goes on.
#pragma once

namespace console::host {

// Installs the handlers once per process. A signal the process was started with ignored stays
// ignored (SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP).
//  - SIGHUP, SIGTERM, SIGINT, SIGQUIT: recorded (see stopSignal).
//  - SIGWINCH: recorded (see takeResize).
//  - SIGTSTP: the terminal's mode at start comes back and the program stops; when it goes on,
//    the program's mode comes back and the screen counts as resized, so it is drawn anew.
//  - SIGCONT (after any stop, SIGSTOP too): the program's mode again, and the screen drawn anew.
//  - SIGPIPE: only makes the write fail.
// Every recorded signal also wakes a wait on signalWakeFd().
void recordSignals();

// stopSignal() (console/host.h) gives the first of SIGHUP, SIGTERM, SIGINT and SIGQUIT that
// arrived, else 0.
// True once after every resize of the terminal (and after every stop).
bool takeResize();
// Readable once a signal has been recorded since the last drain (-1 when there is no such pipe):
// a wait on input that also waits on it cannot miss a signal that came just before it began.
int signalWakeFd();
void drainSignalWakes();

}  // namespace console::host
