#pragma once
#include <string>
#include <vector>

#include "formats/last_commit.h"
#include "generator/source_image.h"

// Which cursors a run draws again, from the record of the folder's last
// commit (formats/last_commit.h). A cursor is drawn again when a source it
// reads differs from the one recorded, or when any of its frame files is
// not, by its stamp, the file recorded: edited, removed, replaced, or
// written so close to the record that a later write in the same tick of
// the file system's clock could not be told apart. Without a record this
// program can trust, every cursor is drawn.

// The record as found in the working folder: usable only when it is a
// regular file of the user's own, whole, made by this version of the
// program and for this very folder.
struct found_record {
    bool usable = false;
    last_commit record;
    long long written = 0;  // the record file's modification time, as its stamp tells it
    entry_stamp stamp;      // the record file's
};

found_record read_last_commit_record(const std::string& version);

struct redraw_plan {
    // Every cursor drawn: no usable record, or the description on disk does
    // not hold the blocks it records of the cursors not drawn.
    bool whole = true;
    std::vector<bool> draw;  // for each cursor of cursor_set(), whether it is drawn
    bool description_as_recorded = false;
};

// What a run with these sources draws; nothing when every source and every
// output is as recorded.
redraw_plan plan_redraw(const found_record& found, const source_images& sources, int blue_rows);

bool draws_nothing(const redraw_plan& plan);

// The record's text, or "" when a stamp is missing (a record without it
// would only cost the next run a full drawing, never a wrong byte).
std::string last_commit_record_text(const last_commit& record, const std::string& version);
