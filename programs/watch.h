#pragma once
#include "generator/run.h"

// What cursors --watch is asked for.
struct watch_options {
    run_options run;    // quiet and no_preview, for every run
    int port = 0;       // the live page's port; 0 for the default or the next free one
    bool open = false;  // open the live page in the desktop's browser
    bool poll = false;  // compare the sources' sizes and times instead of asking the system
};

// A run in the working folder, then another after each change of its
// sources, until a stop signal, with the live page served meanwhile. One
// line a run on stdout; a run's problems on stderr as usual. Returns 0 when
// stopped, the last good set whole on disk; 1 when the live page cannot be
// served.
int watch_cursors(const watch_options& options);
