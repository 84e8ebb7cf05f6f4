#pragma once
// The frame files of an earlier, larger set: NAMEi.tga of an animated cursor
// of this set, i at or past its frame count for the blue source's rows. The
// notice names them; --remove-stale removes them.
#include <string>
#include <vector>

#include "command_line/report.h"

struct stale_cursor_frames {
    std::string cursor;
    std::vector<int> numbers;  // ascending
};

// Of the names of the set folder's entries, the stale frames, by cursor in
// the set's order.
std::vector<stale_cursor_frames> stale_frames(int blue_rows, const std::vector<std::string>& names);

// "cursorteleport96.tga to cursorteleport119.tga, cursormove8.tga": the
// files, each run of numbers without a gap as its first and last.
std::string stale_files_named(const std::vector<stale_cursor_frames>& stale);

struct stale_removal {
    std::vector<stale_cursor_frames> removed;
    int count = 0;
    std::vector<file_problem> problems;  // the files that could not be removed
};

// Removes the stale frames of the working folder that are regular files a
// commit could replace (never a link, a folder, or a file the commit would
// refuse); each that cannot be is a problem and stays.
stale_removal remove_stale_frames(int blue_rows, const std::vector<std::string>& names);
