#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/committed_set.h"
#include "generator/notices.h"
#include "platform/file_system.h"

// What a run is asked for, the working folder already entered.
struct run_options {
    bool quiet = false;       // --quiet: no notices
    bool no_preview = false;  // --no-preview: no window even with a display
    bool watching = false;    // a run of --watch: a stop ends it without a word, the watch tells
    bool again = false;       // a later run of --watch: the display notice is not repeated
    bool keep_set = false;    // the outcome keeps the set written (for the live page)
    bool remove_stale = false;  // --remove-stale: the frames of an earlier, larger set go once the set is written
    // With keep_set: the set an earlier run of this process kept, and the
    // stamp of the record of the last commit it left. While that record is
    // still the folder's, the frames of the cursors not drawn again are
    // taken from that set instead of read from disk.
    const committed_set* earlier = nullptr;
    entry_stamp earlier_record{};
};

// How a run ended: its exit status and the problem lines it printed
// ("cursors: FILE: problem", without the newline).
struct run_outcome {
    int status = 0;
    std::vector<std::string> problem_lines;
    bool stopped = false;  // a stop signal ended it, before or after its moves
    int frames = 0;        // the frames of the animated cursors, when the set is written
    int written = 0;       // the files that changed and were written; the others were left as they were
    std::vector<std::string> sources_read{};  // the source files read, once the set is written
    // With keep_set, once the set is written: the set as committed.
    committed_set set{};
    entry_stamp record{};  // of the record of the last commit the run left, when it left one
    // In a run of --watch: the earlier files the run replaced, their names
    // gone, left for the watch to free (close_held_files) after telling.
    held_files to_free{};
    // The notices printed once the set was written, as data.
    std::vector<run_notice> notices{};
    // In a run of --watch: another run of cursors held the folder; nothing
    // was done or said.
    bool folder_busy = false;
};

// The whole generation in the working folder: every problem and notice on
// stderr, "cursors: ..."; returns the exit status. Keeps nothing from one
// run to the next.
int run_cursors(const run_options& options);
run_outcome run_cursors_with_outcome(const run_options& options);
