#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "command_line/report.h"
#include "formats/commit_record_text.h"

// The commit of a run: before its first move the run writes, in the staging
// folder, which files it moves into place and in which order (only those
// that changed; the description last, when it is among them), what each
// name held before, and hard links to the earlier files it replaces. The
// record always says what a run that finds it must do: move the rest into
// place (forward), put the earlier files back (back: the record is turned
// so before the first file is put back), or nothing (done). A run killed at
// any step (or a machine that crashes then, short of a power cut) leaves a
// record that the next run finishes, to one whole set.
//
// A record is trusted only as this program writes it: bound to its set
// folder (the folder's identity) and whole (a digest of its lines), in a
// staging folder of the user's own that no one else may write into, naming
// only the set's frame files and its description, plain names in the set
// folder; every staged file it moves is a file of the user's with one name.
// Anything else is refused and nothing is moved.

// The record's text and its plan: formats/commit_record_text.h.

struct recorded_moves {
    std::string problem;  // the record could not be written
    commit_plan plan;
};

// Writes the record of names, in order, into staging and links the earlier
// file of each name (where there is one) beside it; a file that cannot be
// linked (another file system mounted there, or one without hard links) is
// moved over without a way back. The record appears whole or not at all.
recorded_moves record_commit(const std::string& staging, const std::vector<std::string>& names, int blue_rows);

struct recorded_commit {
    bool found = false;
    commit_plan plan;
    file_problem refused;  // what was found that is not to be trusted, and why
};

// The record an earlier run left in staging, if any, checked as above
// (the staging folder, the record, its names and the staged files).
recorded_commit read_commit_record(const std::string& staging);

struct finished_commit {
    file_problem problem;  // the name that could not be moved or put back, and why
    bool undone = false;   // the earlier files were put back: the set is the earlier one
    std::size_t moved = 0; // files moved into place (or put back)
};

// Finishes the commit the record describes: moves each file still in
// staging into place, in order; where one cannot be moved, puts the earlier
// files back instead. A back record is finished by putting them back. The
// record is removed once its set is whole (marked done where it cannot be).
finished_commit finish_commit(const std::string& staging, const commit_plan& plan);

// Puts back the earlier files of the names already moved (removing those
// that had none), after turning the record to back. "" when the folder
// holds the earlier set again; the record is then gone. Where an earlier
// file of a moved name was not kept, nothing is put back and the record
// stays forward, for the next run to finish the new set.
std::string undo_commit(const std::string& staging, commit_plan& plan);

// Removes the record of a commit whose set is whole (or marks it done where
// it cannot be removed), before anything else of the staging folder goes.
// "" when that is done.
std::string close_commit(const std::string& staging, const commit_plan& plan);
