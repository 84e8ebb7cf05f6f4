// Linked into the cursors program alone: its stop signals are blocked
// before the libraries it is linked with run their initialisers, the first
// code of the program that can run (an executable's pre-initialisers come
// before those of the shared libraries it loads). Windows has no such
// step: there the console's handler is set first thing in main.
#include "platform/stop_signals.h"

#ifndef _WIN32
namespace {

void block_before_the_libraries(int, char**, char**) { block_stop_signals(); }

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const block_early)(int, char**, char**) =
    block_before_the_libraries;
#endif
