#pragma once
#include <vector>

#include "formats/description.h"
#include "sheet/frame_elision.h"
#include "sheet/frame_images.h"

// How a finished set is shown, the same on the sheet and on the page: each
// frame placed by its hotspot (held near its image when it lies far out),
// each cursor's box around its hotspot, the frames shown as placeholders,
// and which frames are shown.

// A box around a cursor's hotspot, in image pixels; right and bottom are
// exclusive.
struct view_box {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct frame_view {
    bool sized;          // its size is known, from its image or its header
    image_size size;
    int hot_x, hot_y;    // the hotspot as shown: at most 64 pixels outside the image
    bool clamped;        // the hotspot itself lies further out
    bool placeholder;    // no image: missing, bad, or not decoded
};

struct cursor_view {
    std::vector<frame_view> frames;
    // The frames of known size placed by their shown hotspots, and the
    // hotspot pixel; 16 x 16 around the hotspot when no size is known. The
    // sheet lays out its cells by it, from the headers, before decoding.
    view_box box;
    // The same of the frames with an image: the page pads them to it.
    view_box image_box;
    frame_selection shown;
};

struct set_view {
    std::vector<cursor_view> cursors;
};

// The colour of a placeholder's edge and cross, as a 32-bit pixel value.
int placeholder_colour();

// The view of the set from what is known of its images, one cursor_view per
// cursor of the description (a gaf_gadget). Cursor g shows the frames
// shown[g], or every frame when shown holds no selection for it.
set_view view_of_set(const gaf_file& file, const frame_images& images,
                     const std::vector<frame_selection>& shown = {});
