#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gaf_reader.h"

struct BITMAP;

struct bitmap_deleter {
    void operator()(BITMAP* bmp) const;
};
using bitmap_ptr = std::unique_ptr<BITMAP, bitmap_deleter>;

// The frame images a description names, loaded once per file name; an image
// that could not be loaded is absent and has its problem instead.
struct frame_images {
    std::map<std::string, bitmap_ptr> loaded;
    std::map<std::string, std::string> problems;
};

// Sheet pixels per image pixel.
constexpr int sheet_scale = 2;

// One frame's cell on the sheet. All cells of a gadget have one size and put
// the hotspot at one place, so a row shows the frames as they move.
struct cell_layout {
    int x, y, w, h;        // the cell
    int image_x, image_y;  // the image's top-left pixel (a scale x scale block)
    int hot_x, hot_y;      // the hotspot's block, or where its arrow points from
    bool hotspot_clamped;  // the hotspot lies too far out: an arrow points its way
    bool placeholder;      // the image is missing or bad
};

// One gadget's row: its label and its cells, wrapped into lines.
struct row_layout {
    int top, height;
    int label_x, label_y;
    std::string label;
    std::vector<cell_layout> cells;
};

struct sheet_layout {
    int width, height;
    std::vector<row_layout> rows;
};

// Loads every image the description names from dir, writing one line
// "cursors-sheet: FILE: problem" to err for each one that cannot be loaded.
frame_images load_frame_images(const std::string& dir, const gaf_file& file, std::ostream& err);

sheet_layout layout_sheet(const gaf_file& file, const frame_images& images);

// Colours of the sheet, as 32-bit pixel values.
int checker_light();
int checker_dark();
int hotspot_colour();
int placeholder_colour();

// The colour of the checkerboard at (x, y) of a cell whose image starts at
// (image_x, image_y).
int checker_at(const cell_layout& cell, int x, int y);

// Draws the sheet on a new 32-bit bitmap of the layout's size.
bitmap_ptr draw_sheet(const gaf_file& file, const frame_images& images, const sheet_layout& layout);

// Reads dir/cursors.gaf.txt with the strict reader. On failure writes one
// line to err and returns false.
bool read_description(const std::string& dir, gaf_file& file, std::ostream& err);

// Draws the sheet and saves it as a PNG image at output. On failure writes
// one line to err and returns false.
bool write_sheet(const gaf_file& file, const frame_images& images, const std::string& output, std::ostream& err);

// Reads dir/cursors.gaf.txt, draws its sheet and saves it as a PNG image at
// output. Messages go to err. Returns the exit status: 0 done, 1 the
// description is unreadable or malformed or the sheet cannot be written
// (nothing is written), 2 the sheet is written but some images are missing
// or bad.
int make_sheet(const std::string& dir, const std::string& output, std::ostream& err);

// dir/name, or name alone in the current folder.
std::string path_in(const std::string& dir, const std::string& name);
