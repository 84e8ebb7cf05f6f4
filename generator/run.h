#pragma once
#include <string>
#include <vector>

#include "generator/context.h"

// A frame of a static cursor: its hotspot and the hand-made image it names.
struct static_frame {
    int x_pos;
    int y_pos;
    const char* filename;
};

// One cursor of the set. An animated entry has a drawing rule and a frame
// count (0 for the teleport cursor, whose count is 6 * blue.h); a static
// entry has only its fixed frames.
struct cursor_entry {
    const char* name;
    int frames;
    BITMAP* context::*base;
    void (*draw)(int);
    std::vector<static_frame> fixed;
};

// The 22 cursors in gadget order.
const std::vector<cursor_entry>& entry_sequence();

// Frame count of an entry for the loaded source images.
int frame_count(const cursor_entry& entry);

// Loads the 22 source images into ctx and makes the two derived ones;
// fails the run, naming every image that is missing or bad, one a line.
void load_source_images();

// The whole generation in the working directory; returns the exit status.
int run_cursors();
