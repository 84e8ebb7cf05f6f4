#pragma once
#include <string>
#include <vector>

// The text of the record of a commit (generator/commit_record.h), written
// and read here alone:
//
//   cursors commit
//   folder DEVICE INODE      the set folder it belongs to
//   blue rows N              the set's frame counts
//   do forward|back|done     what a run that finds it must do
//   kept|none|lost NAME      each name moved, in order, and what it held before
//   sum HEX                  a digest of the lines above
//
// and whether one left in a set folder leaves a whole set, for readers.

// What there was at a name before the moves.
enum class earlier_file { none, kept, not_kept };

// What a run that finds the record must do.
enum class commit_state { forward, back, done };

struct commit_plan {
    commit_state state = commit_state::forward;
    std::string folder;  // the set folder's identity (folder_identity in platform/file_system.h)
    int blue_rows = 0;   // the set's frame counts, as the run that wrote the record drew them
    std::vector<std::string> names;
    std::vector<earlier_file> earlier;  // one for each name
};

std::string commit_record_text(const commit_plan& plan);

// The plan of a record's text when it is one whole record, else what is
// wrong with it and no plan.
struct commit_plan_read {
    commit_plan plan;
    std::string problem;
};
commit_plan_read parse_commit_record(const std::string& text);

// The most bytes a record may have: the names of the largest set.
constexpr long long max_commit_record_bytes = 4 << 20;

// For a reader of the set folder folder: "" when what a run left there
// leaves one whole set (no record, a done one, or one with nothing left to
// move), else why the folder is not to be read as one set.
std::string commit_left_unfinished(const std::string& folder);
