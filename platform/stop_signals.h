#pragma once
#include <string>

// A request to stop from outside (Ctrl-C, SIGTERM, SIGHUP; on Windows the
// console's Ctrl-C, Ctrl-Break and close events) never ends the process
// where it stands: it is held, and the program asks at the points where it
// can stop whole. A signal that comes while the final moves of a run are
// under way is answered once they are done.

// Blocks the stop signals in the calling thread, and so in every thread
// started later; nothing takes them yet. The cursors program calls it
// before any library's initialiser runs (stop_signals_early.cpp), so that
// a signal that comes while the program starts waits for it.
void block_stop_signals();

// Holds the stop signals from now on, in every thread, and takes them on a
// waiting thread of its own. Call it first in main, before any library
// starts a thread or installs handlers of its own.
void hold_stop_signals();

// SIGHUP's number, which Windows' C library does not name: there a
// console's close counts as it.
constexpr int hangup_signal = 1;

// 0 while no stop was asked for, else the number of the first signal that
// asked (SIGINT 2, SIGTERM 15, SIGHUP 1; the console's events count as
// SIGINT, and its close as SIGHUP).
int stop_signal();

// "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
std::string stop_signal_name(int number);
