#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/frame_elision.h"
#include "formats/description.h"

struct BITMAP;

struct bitmap_deleter {
    void operator()(BITMAP* bmp) const;
};
using bitmap_ptr = std::unique_ptr<BITMAP, bitmap_deleter>;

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

// Whether a frame is one of the hand-made images of the static cursors: a
// file the generator names for a static cursor, named by that cursor. Those
// are read more widely (see tga_reader.h); every other frame is a
// generated one and must pass the strict check of the generator's own TGAs.
bool is_static_frame(const std::string& gadget_name, const std::string& filename);

// Reads the 18-byte header of every file the description names and keeps the
// size of each whose header gives 1 to max_image_side pixels each way. Reads no pixels
// and reports nothing: a file without a size is looked at in full by
// load_images.
frame_images read_frame_sizes(const std::string& dir, const gaf_file& file);

// Checks and loads the images of the frames shown (one selection per
// gadget; a gadget past the end shows none), and every file read_frame_sizes
// found no size for, to learn what is wrong with it. A file whose frames are
// all left out is not read again.
void load_images(const std::string& dir, const gaf_file& file, const std::vector<frame_selection>& shown,
                 frame_images& images);

// A selection of every frame of each gadget.
std::vector<frame_selection> every_frame(const gaf_file& file);

// Writes one line "cursors-sheet: FILE: problem" to err per file with a
// problem, in the order the description first names them.
void report_problems(const std::string& dir, const gaf_file& file, const frame_images& images, std::ostream& err);

// All of the above for every frame: sizes, images and problems, reported.
frame_images load_frame_images(const std::string& dir, const gaf_file& file, std::ostream& err);

// dir/name, or name alone in the current folder.
std::string path_in(const std::string& dir, const std::string& name);
