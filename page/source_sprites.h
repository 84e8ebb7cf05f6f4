#pragma once
#include <string>
#include <vector>

#include "sheet/frame_images.h"

// The source sprites of a set folder as the page shows them beside the
// cursors: each of the 22 read from images/NAME.tga or images/NAME.png, as a
// run reads it, or why it is not shown.
struct source_sprite {
    std::string name;  // the source's name, as the set table gives it
    std::string file;  // the file read, relative to the folder
    bitmap_ptr image;  // null when there is none to show
    std::string problem;
};

std::vector<source_sprite> read_source_sprites(const std::string& folder);
