#pragma once
#include <string>
#include <vector>

#include "command_line/report.h"

// The commit of a run: before its first move the run writes, in the staging
// folder, which files it moves into place and in which order (only those
// that changed; the description last, when it is among them), and hard
// links to the earlier files it replaces. A run
// killed during the moves (or a machine that crashes then, short of a power
// cut) leaves that record; the next run finishes the commit it describes
// before it does anything else, so the folder never stays a mix of two sets.
// A move that fails is undone from the earlier files.

// What there was at a name before the moves.
enum class earlier_file { none, kept, not_kept };

struct recorded_moves {
    std::string problem;                // the record could not be written
    std::vector<earlier_file> earlier;  // one for each name
};

// Writes the record of names, in order, into staging and links the earlier
// file of each name (where there is one) beside it; a file that cannot be
// linked (another file system mounted there, or one without hard links) is
// moved over without a way back. The record appears whole or not at all.
recorded_moves record_commit(const std::string& staging, const std::vector<std::string>& names);

struct recorded_commit {
    bool found = false;
    std::vector<std::string> names;
    std::string problem;  // a record that is there but cannot be read
};

// The record an earlier run left in staging, if any.
recorded_commit read_commit_record(const std::string& staging);

// Moves each recorded file still in staging into place, in order; the file
// that could not be moved, and why.
file_problem finish_commit(const std::string& staging, const std::vector<std::string>& names);

// Puts back the earlier files of the first `moved` names (removing those that
// had none). "" when the folder holds the earlier set again.
std::string undo_moves(const std::string& staging, const std::vector<std::string>& names,
                       const std::vector<earlier_file>& earlier, std::size_t moved);
