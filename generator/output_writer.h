#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "generator/commit_record.h"
#include "platform/file_system.h"

// How a run's files reach the disk. A file whose target is already a
// regular file holding the same bytes is left as it is. Every other file is
// first written whole into the staging folder inside the working folder;
// when all of them are there, each of their targets is checked and then
// all are moved into place by rename, the description (when it changed)
// last. A run that fails or is killed before the moves leaves every earlier
// file as it was, and at most the staging folder, which the next run
// clears. Before the first move the run records its commit
// (commit_record.h): a run killed during the moves leaves that record, and
// the next run finishes the commit first. A move that fails is undone. A
// run that changes nothing makes no staging folder and no record. Every
// step returns the problem that ends the run, or none.

// The staging folder, inside the working folder: staging_folder in
// formats/cursor_set.h.

// The targets of the frames to come, read on a second thread
// (read_targets_ahead).
struct targets_ahead;
struct targets_ahead_deleter {
    void operator()(targets_ahead* ahead) const;
};

// What one run staged: whether it made the staging folder, and the files
// staged so far, in the order they will be moved. A new run starts from an
// empty one.
struct staging {
    bool open = false;
    bool keep = false;  // a commit that could neither finish nor be undone
    std::vector<std::string> staged;
    int blue_rows = 0;  // the set's frame counts, for the record
    commit_plan plan;   // the record of the moves, once written
    std::unique_ptr<targets_ahead, targets_ahead_deleter> ahead;
    std::size_t next_ahead = 0;  // the next of ahead's names to be staged
    // The stamp of each file staged or left as it was, by its target's
    // name: what the target is once the commit is done (a rename keeps it).
    std::map<std::string, entry_stamp> stamps;
};

// What was found of an earlier run's commit and done with it first.
enum class earlier_commit { none, finished, put_back };

struct locked_folder {
    file_problem problem;
    earlier_commit earlier = earlier_commit::none;
    bool stopped = false;  // a stop was asked for while the run waited for a reader
    std::string notice;    // the folder could not be locked: the run goes on without
    folder_lock lock;      // held for this run; release it when the run ends
};

// How long a run waits for cursors-sheet to finish reading the folder.
constexpr int reader_wait_ms = 5000;

// Takes the working folder's lock for the run (a second run stops here at
// once; a reader is waited for up to wait_ms, unless stopped() says to
// stop), finishes the commit of an earlier run that stopped during its
// moves, and clears a staging folder that an earlier run left behind. A
// staging folder or record that this user's runs could not have left is
// refused: nothing in it is moved, followed or removed.
locked_folder lock_output_folder(const std::function<bool()>& stopped = {}, int wait_ms = reader_wait_ms);

// Reads the targets of the frames to come on a second thread, in the order
// given, while the run draws, so that stage_frame compares a frame whose
// name comes next with its target in memory. A target read ahead is the
// entry as it was when read, under the run's lock; a frame staged out of
// that order, or before its target was read, is compared as before. Where
// no thread can be started, nothing is read ahead.
void read_targets_ahead(staging& files, std::vector<std::string> names);

// For the tests, to reach the comparison with a target read ahead: returns
// once the target of name, when it is one of those read ahead and still to
// come, has been read (or was taken by the run before it was).
void wait_until_read_ahead(const staging& files, const std::string& name);

// Writes a frame image or the description, whole, into the staging folder
// (made for the first file staged), unless its target already holds it.
file_problem stage_frame(staging& files, const std::string& name, const std::vector<unsigned char>& bytes);
file_problem stage_description(staging& files, const std::string& text);

// Writes one of the set folder's own working files (not an output: never
// compared, nor moved with the outputs) whole into the staging folder, made
// when needed; false when it cannot. place_working_file renames it into
// place once the commit is done.
bool stage_working_file(staging& files, const std::string& name, const std::string& text);
bool place_working_file(const std::string& name);

// Checks every target of the staged files and moves them into place in the
// order they were staged; with none staged, does nothing.
file_problem commit_output(staging& files);

// Removes the staging folder once every file is in place; its problem does
// not undo the run (the next run clears the folder). The earlier files it
// kept, now without a name, are left in held to be freed (held_files in
// platform/file_system.h).
file_problem remove_staging_folder(held_files& held);

// Removes the staging folder and forgets the staged files; never fails.
void discard_staging(staging& files);
