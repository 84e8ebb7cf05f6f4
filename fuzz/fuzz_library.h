#pragma once
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

// Starts the graphics library display-less at depth 32, once per fuzzing
// process, as a headless run does.
inline void start_library_once() {
    static const bool started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::abort();
        set_color_depth(32);
        return true;
    }();
    (void)started;
}
