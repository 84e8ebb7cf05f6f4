#pragma once

// The exit statuses of the three programs, cursors, cursors-sheet and
// cursors-starter.
enum exit_status : int {
    exit_done = 0,              // everything asked for is written
    exit_problem = 1,           // a problem with files or sources; an earlier good output is kept
    exit_bad_command_line = 2,  // nothing read or written
    exit_images_missing = 3,    // cursors-sheet only: written, but some images are missing or bad
    exit_signal_base = 128,     // 128 + N: ended by signal N
};
