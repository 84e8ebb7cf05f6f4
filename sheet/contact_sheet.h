#pragma once
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/frame_elision.h"
#include "sheet/frame_images.h"
#include "formats/description.h"

// Sheet pixels per image pixel, while the set fits at that size; a larger
// set is drawn at 1.
constexpr int sheet_scale = 2;

// The sheet stays within this many pixels each way and in all, so that
// common viewers and converters open it (ImageMagick's default policy
// refuses more than 16000 pixels each way or 128 million in all).
constexpr int max_sheet_side = 16000;
constexpr long long max_sheet_pixels = 1LL << 26;

// One frame's cell on the sheet. All cells of a gadget have one size and put
// the hotspot at one place, so a row shows the frames as they move.
struct cell_layout {
    int x, y, w, h;        // the cell
    int image_x, image_y;  // the image's top-left pixel (a scale x scale block)
    int hot_x, hot_y;      // the hotspot's block, or where its arrow points from
    bool hotspot_clamped;  // the hotspot lies too far out: an arrow points its way
    bool placeholder;      // the image is missing or bad
    std::size_t frame;     // which of the gadget's frames
};

// Where frames are left out: a marked cell saying how many.
struct gap_layout {
    int x, y, w, h;
};

// One gadget's row: its label and the cells of its shown frames, wrapped
// into lines, with the gap between the first and the last ones when some
// are left out.
struct row_layout {
    int top, height;
    int label_x, label_y;
    std::string label;
    frame_selection shown;
    std::vector<cell_layout> cells;
    gap_layout gap;  // when shown.gap > 0
};

struct sheet_layout {
    bool fits;         // false when no sheet within the limits holds the set
    int width, height;
    int scale;
    std::vector<row_layout> rows;
};

// Lays out the sheet from the image sizes: at 2x, wrapping the frames at
// 1240 pixels or, where the sheet would grow too tall, at a wider width;
// then at 1x; and where even that does not fit, every gadget with more
// frames than the sheet can show keeps its first and last ones around a gap.
sheet_layout layout_sheet(const gaf_file& file, const frame_images& images);

// Marks the cells whose image is missing or bad.
void mark_placeholders(sheet_layout& layout, const gaf_file& file, const frame_images& images);

// The frames each row shows, one selection per gadget (none when the set
// does not fit).
std::vector<frame_selection> shown_frames(const sheet_layout& layout);

// The one notice about frames left out ("" when none are).
std::string elision_notice(const gaf_file& file, const sheet_layout& layout);

// Colours of the sheet, as 32-bit pixel values.
int checker_light();
int checker_dark();
int hotspot_colour();
int placeholder_colour();
int gap_colour();

// The colour of the checkerboard at (x, y) of a cell whose image starts at
// (image_x, image_y).
int checker_at(const cell_layout& cell, int x, int y);

// Draws the sheet on a new 32-bit bitmap of the layout's size.
bitmap_ptr draw_sheet(const gaf_file& file, const frame_images& images, const sheet_layout& layout);

// Reads dir/cursors.gaf.txt with the strict reader. On failure writes one
// line to err and returns false.
bool read_description(const std::string& dir, gaf_file& file, std::ostream& err);

// The frames the sheet of the set shows, one selection per gadget, from the
// sizes read_frame_sizes found: what load_images must decode for it.
std::vector<frame_selection> sheet_frames(const gaf_file& file, const frame_images& images);

// Lays out and draws the sheet and saves it as a PNG image at output, with
// one notice when frames are left out. The images of the frames it shows
// must be loaded (see sheet_frames). On failure writes one line to err and
// returns false.
bool write_sheet(const gaf_file& file, const frame_images& images, const std::string& output, std::ostream& err);

// Reads dir/cursors.gaf.txt, draws its sheet and saves it as a PNG image at
// output, decoding only the frames it shows. Messages go to err. Returns the exit status: 0 done, 1 the
// description is unreadable or malformed or the sheet cannot be written
// (nothing is written), 2 the sheet is written but some images are missing
// or bad.
int make_sheet(const std::string& dir, const std::string& output, std::ostream& err);
