#pragma once
#include <string>
#include <utility>
#include <vector>

#include "formats/cursor_set.h"

struct BITMAP;

// A source larger than the canvas.
struct large_source {
    std::string path;
    int w;
    int h;
};

// A source with partly transparent pixels that a drawing rule lays by its
// visible pixels, which makes each of them opaque.
struct soft_source {
    source_id id;
    std::string path;
    long long pixels;  // the partly transparent ones
};

// One notice as data, for the live page: its kind, the cursors and frames it
// concerns, the file it names, and its line without "cursors: ".
struct run_notice {
    std::string kind;  // large_source, soft_pixels, cut_frames, missing_image, stale_frames
    std::string source;
    std::vector<std::string> cursors;
    std::vector<int> frames;
    std::string text;
};

// Notices: what a run goes on past but an artist should know, one line each,
// "cursors: ..." on stderr. They never change a byte of the output, and
// --quiet silences them all. What one run noted, and whether it is quiet.
struct run_notices {
    bool quiet = false;
    bool removed_stale = false;  // --remove-stale: the stale frames left are those it may not remove
    std::vector<large_source> large_sources;
    std::vector<soft_source> soft_sources;
    // Cut frames by cursor, in the order the cursors ran.
    std::vector<std::pair<std::string, std::vector<int>>> cut_frames;
};

// Notes loaded source id for the notices of a source larger than the canvas
// and of partly transparent pixels drawn opaque.
void note_source(run_notices& notes, source_id id, const std::string& path, const BITMAP* image);
// Notes frame i of cursor `name`, whose drawing reaches the canvas's border,
// where it is cut.
void note_cut_frame(run_notices& notes, const std::string& name, int i);

// The notices of a finished run whose blue source is blue_rows high, at most
// one line of each kind per cursor or source ("" when quiet): the sources
// larger than the canvas, the sources whose partly transparent pixels are
// drawn opaque, the cursors with frames cut at its edge, the
// static cursors' images named in cursors.gaf.txt but absent from the
// working folder, and the frame files of an earlier, larger set that the
// description no longer names. Made once everything is written.
std::string notices_text(const run_notices& notes, int blue_rows);
// The same with the names of the working folder's entries already listed
// (folder_names): a run lists them while it draws. The run lists them after
// taking the folder's lock; it never makes or removes a file that the
// notice of an earlier, larger set names.
std::string notices_text(const run_notices& notes, int blue_rows, const std::vector<std::string>& names);
std::vector<std::string> folder_names();
// The same notices as data, in the same order (none when quiet).
std::vector<run_notice> notice_list(const run_notices& notes, int blue_rows, const std::vector<std::string>& names);
