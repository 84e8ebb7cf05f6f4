#pragma once
#include <string>
#include <utility>
#include <vector>

struct BITMAP;

// Notices: what a run goes on past but an artist should know, one line each,
// "cursors: ..." on stderr. They never change a byte of the output, and
// --quiet silences them all. What one run noted, and whether it is quiet.
struct run_notices {
    bool quiet = false;
    bool removed_stale = false;  // --remove-stale: the stale frames left are those it may not remove
    std::vector<std::string> source_notes;  // "FILE: what was left aside", of sources that loaded
    std::vector<std::string> large_sources;
    // Cut frames by cursor, in the order the cursors ran.
    std::vector<std::pair<std::string, std::vector<int>>> cut_frames;
};

// Notes a loaded source for the notice of a source larger than the canvas.
void note_source(run_notices& notes, const std::string& path, const BITMAP* image);
// Notes frame i of cursor `name`, whose drawing reaches the canvas's border,
// where it is cut.
void note_cut_frame(run_notices& notes, const std::string& name, int i);

// The notices of a finished run whose blue source is blue_rows high, at most
// one line of each kind per cursor or source ("" when quiet): the sources
// larger than the canvas, the cursors with frames cut at its edge, the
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
