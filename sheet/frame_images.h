#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_line/report.h"
#include "formats/description.h"
#include "sheet/frame_elision.h"

struct BITMAP;

struct bitmap_deleter {
    void operator()(BITMAP* bmp) const;
};
using bitmap_ptr = std::unique_ptr<BITMAP, bitmap_deleter>;

// The most bytes a bitmap of the sheet or the page may take: the largest
// sheet's (contact_sheet.h). The library counts a bitmap's bytes in an int,
// so a larger one would wrap around.
constexpr long long max_bitmap_bytes = 1LL << 28;

// A new 32-bit memory bitmap of w x h, or none when a side is under 1 or it
// would take more than max_bitmap_bytes.
bitmap_ptr new_bitmap(int w, int h);

struct image_size {
    int w, h;
};

// The frame images a description names, each file once: the size its header
// gives, the image once it is loaded, or what is wrong with it. Files with
// the same pixels share one image, so a set that repeats its frames many
// times over holds each picture once.
struct frame_images {
    std::map<std::string, image_size> sizes;
    std::map<std::string, std::shared_ptr<BITMAP>> loaded;
    std::map<std::string, std::string> problems;
};

// Reads the 18-byte header of every file the description names and keeps the
// size of each whose header gives 1 to max_image_side pixels each way. Reads no pixels
// and reports nothing: a file without a size is looked at in full by
// load_images.
// each is told how many of the frames are done, and of how many.
using frames_done = std::function<void(std::size_t done, std::size_t all)>;
frame_images read_frame_sizes(const std::string& dir, const gaf_file& file, const frames_done& each = {});

// Checks and loads the images of the frames shown (one selection per
// cursor; a cursor past the end shows none), and every file read_frame_sizes
// found no size for, to learn what is wrong with it. A file whose frames are
// all left out is not read again.
void load_images(const std::string& dir, const gaf_file& file, const std::vector<frame_selection>& shown,
                 frame_images& images, const frames_done& each = {});

// The image loaded for the file name, or none.
BITMAP* image_of(const frame_images& images, const std::string& name);

// A selection of every frame of each cursor.
std::vector<frame_selection> every_frame(const gaf_file& file);

// One problem per file whose image is missing or bad, in the order the
// description first names them, each file named as dir/file.
std::vector<file_problem> image_problems(const std::string& dir, const gaf_file& file, const frame_images& images);

// dir/name, or name alone in the current folder.
std::string path_in(const std::string& dir, const std::string& name);
