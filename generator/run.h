#pragma once

// What a run is asked for, the working folder already entered.
struct run_options {
    bool quiet = false;       // --quiet: no notices
    bool no_preview = false;  // --no-preview: no window even with a display
};

// The whole generation in the working folder: every problem and notice on
// stderr, "cursors: ..."; returns the exit status. Keeps nothing from one
// run to the next.
int run_cursors(const run_options& options);
