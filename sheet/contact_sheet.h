#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sheet/frame_elision.h"
#include "sheet/frame_images.h"
#include "sheet/set_view.h"
#include "formats/description.h"

// Sheet pixels per image pixel, while the set fits at that size; a larger
// set is drawn at 1.
constexpr int sheet_scale = 2;

// The sheet stays within this many pixels each way and in all, so that
// common viewers and converters open it (ImageMagick's default policy
// refuses more than 16000 pixels each way or 128 million in all).
constexpr int max_sheet_side = 16000;
constexpr long long max_sheet_pixels = 1LL << 26;

// One frame's cell on the sheet. All cells of a cursor have one size and put
// the hotspot at one place, so a row shows the frames as they move.
struct cell_layout {
    int x, y, w, h;        // the cell
    int image_x, image_y;  // the image's top-left pixel (a scale x scale block)
    int hot_x, hot_y;      // the hotspot's block, or where its arrow points from
    bool hotspot_clamped;  // the hotspot lies too far out: an arrow points its way
    bool placeholder;      // the image is missing or bad
    std::size_t frame;     // which of the cursor's frames
};

// Where frames are left out: a marked cell saying how many.
struct gap_layout {
    int x, y, w, h;
};

// One cursor's row: its label and the cells of its shown frames, wrapped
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

// Lays out the sheet from the view: at 2x, wrapping the frames at 1240
// pixels or, where the sheet would grow too tall, at a wider width; then at
// 1x; and where even that does not fit, every cursor with more frames than
// the sheet can show keeps its first and last ones around a gap.
sheet_layout layout_sheet(const gaf_file& file, const set_view& view);

// Colours of the sheet, as 32-bit pixel values (the placeholder's is the
// view's, set_view.h).
int checker_light();
int checker_dark();
int hotspot_colour();
int gap_colour();

// The colour of the checkerboard at (x, y) of a cell whose image starts at
// (image_x, image_y).
int checker_at(const cell_layout& cell, int x, int y);

// The description as read: the file, or what is wrong with it. A file that
// cannot be read is told as "cursors-sheet: PATH: problem"; a malformed
// text as "cursors.gaf.txt:LINE: problem".
struct description_read {
    gaf_file file;
    std::string path;
    int line;             // the line the text goes wrong on; 0 when the file cannot be read
    std::string problem;  // "" when read
};

// Reads dir/cursors.gaf.txt with the strict reader.
description_read read_description(const std::string& dir);

// The frames the sheet of the set shows, one selection per cursor, from a
// view of the sizes read_frame_sizes found: what load_images must decode
// for it. None when no sheet holds the set.
std::vector<frame_selection> sheet_frames(const gaf_file& file, const set_view& view);

// Draws the sheet as laid out on a new 32-bit bitmap of the layout's size;
// none when it does not fit or the bitmap cannot be made. The images of the
// frames it shows must be loaded.
// Above the rows: the set's name (set_name) and the legend of the marks.
bitmap_ptr draw_sheet(const gaf_file& file, const set_view& view, const frame_images& images,
                      const sheet_layout& layout, const std::string& set_name = "");

// What writing the sheet came to: a notice when frames are left out, and
// the problem when it is not written. Both are about the output file.
struct sheet_written {
    std::string notice;   // "" when every frame is shown
    std::string problem;  // "" when written
};

// Lays out and draws the sheet and saves it as a PNG image at output. The
// images of the frames it shows must be loaded (see sheet_frames), and the
// view made from them.
sheet_written write_sheet(const gaf_file& file, const set_view& view, const frame_images& images,
                          const std::string& output, const std::string& set_name = "");

// The width of a row label as the sheet draws it (its text is twice the
// font's size, so that it reads at 1x).
int sheet_text_width(const std::string& text);
