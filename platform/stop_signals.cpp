#include "platform/stop_signals.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include <thread>
#endif

namespace {

// The one piece of process-wide state: signals belong to the process.
std::atomic<int>& first_signal() {
    static std::atomic<int> number{0};
    return number;
}

void note_signal(int number) {
    int none = 0;
    first_signal().compare_exchange_strong(none, number);
}

#ifdef _WIN32

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        note_signal(SIGINT);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process once this returns: give the run a few
        // seconds to reach a point where it can stop whole.
        note_signal(hangup_signal);
        Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}

#else

static_assert(SIGHUP == hangup_signal, "the number stop_signal gives for a hangup");

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void wait_for_signals(sigset_t set) {
    for (;;) {
        int number = 0;
        if (sigwait(&set, &number) == 0) note_signal(number);
    }
}

#endif

}  // namespace

void block_stop_signals() {
#ifndef _WIN32
    const sigset_t set = stop_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

void hold_stop_signals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    // Blocked here, in the first thread, the signals stay blocked in every
    // thread started later; only the waiting thread takes them.
    const sigset_t set = stop_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(wait_for_signals, set).detach();
#endif
}

int stop_signal() { return first_signal().load(); }

std::string stop_signal_name(int number) {
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case hangup_signal: return "SIGHUP";
    default: return "signal " + std::to_string(number);
    }
}
