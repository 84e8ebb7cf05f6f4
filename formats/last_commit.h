#pragma once
// The record of a set folder's last commit (last_commit_record in
// cursor_set.h): what a run committed, so that the next one can tell which
// cursors it need not draw again. It holds, for each source, the file read,
// its size and a digest of its bytes; for each frame of an animated cursor,
// its hotspot, whether it was cut at the canvas's edge, and the stamp of its
// output file; the stamp of the description; and the folder it is for.
// Both sides of the format are here: a text in lines, made by this
// program's version alone, ending in a check of all before it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/cursor_set.h"
#include "platform/file_system.h"

// A source as a run read it: the file (images/NAME.tga or images/NAME.png),
// its size, and two checks of its bytes (zlib's CRC-32 and Adler-32).
struct source_digest {
    std::string file;
    unsigned long long size = 0;
    std::uint32_t crc = 0;
    std::uint32_t adler = 0;
};

bool same_digest(const source_digest& a, const source_digest& b);
source_digest digest_of(const std::string& file, const std::vector<unsigned char>& bytes);

struct recorded_frame {
    int x_pos = 0;
    int y_pos = 0;
    bool cut = false;  // reaches the edge of the canvas
    entry_stamp stamp;  // of its file, cursorNAMEi.tga
};

struct last_commit {
    entry_stamp folder;                  // the set folder's device and ID
    std::vector<source_digest> sources;  // source_count, in source_id order
    // For each cursor of cursor_set(), in order: its frames (none for a
    // static cursor).
    std::vector<std::vector<recorded_frame>> cursors;
    entry_stamp description;  // of cursors.gaf.txt
};

// The record's text for the given version of the program.
std::string last_commit_text(const last_commit& record, const std::string& version);

// Reads a record's text made by the given version, accepting only what
// last_commit_text makes: the sources and cursors of the set table in its
// order, under their own names, each number whole and in its range (a
// hotspot within the 128 x 128 canvas), and the check at its end; none for
// anything else.
std::optional<last_commit> read_last_commit(const std::string& text, const std::string& version);
