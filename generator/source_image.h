#pragma once
#include <functional>
#include <string>
#include <vector>

#include "formats/cursor_set.h"
#include "formats/last_commit.h"
#include "command_line/report.h"

struct BITMAP;
struct run_notices;

// A run's source images, by source id, and the two made from them.
struct source_images {
    BITMAP* image[source_count] = {};
    BITMAP* hourglass_half_turned = nullptr;
    BITMAP* move_arrow_transposed = nullptr;
    std::vector<std::string> files;  // the file each source was read from, in the order read
    source_digest digest[source_count];  // of the bytes each image was read from
};

// Loads every source from images/ in the working folder and makes the two
// derived images, noting the sources larger than the canvas; the problems
// name every image that is missing or bad, one each.
// each is told how many sources are read so far.
std::vector<file_problem> load_source_images(source_images& sources, run_notices& notes,
                                             const std::function<void(int read)>& each = {});

// The base image of a cursor (none for source_none).
BITMAP* base_image(const source_images& sources, source_id base);

// Destroys every image and leaves none.
void destroy_source_images(source_images& sources);
