/*
 * Works out, without drawing or loading, where each frame of a set lies around its cursor's
 * hotspot. view_of_frame places one frame from whatever is known of its image, then box_of joins
 * the placed frames of a cursor into a box. It runs twice over the same frames with different
 * filters, so the box by known size can be larger than the box by loaded image.
 */
#include "sheet/set_view.h"

#include <allegro.h>

#include <algorithm>

namespace {

constexpr int hotspot_limit = 64;    // how far outside its image a hotspot is still shown in place
constexpr int empty_box_reach = 8;   // the box of a cursor without any frame of known size: 16 x 16

frame_view view_of_frame(const gaf_frame& frame, const frame_images& images) {
    frame_view view{};
    view.hot_x = frame.x_pos;
    view.hot_y = frame.y_pos;
    const auto image = images.loaded.find(frame.filename);
    const auto header = images.sizes.find(frame.filename);
    view.placeholder = image == images.loaded.end();
    if (!view.placeholder)
        view.size = {image->second->w, image->second->h};
    else if (header != images.sizes.end())
        view.size = header->second;
    view.sized = !view.placeholder || header != images.sizes.end();
    // Without a size there are no edges to hold the hotspot to, so it stays as described, and
    // box_of's filters leave the frame out.
    if (!view.sized) return view;
    // For an image 32 wide, x may run from -64 to 95: a hotspot at 200 is shown at 95 and marks
    // the frame clamped.
    view.hot_x = std::clamp(frame.x_pos, -hotspot_limit, view.size.w - 1 + hotspot_limit);
    view.hot_y = std::clamp(frame.y_pos, -hotspot_limit, view.size.h - 1 + hotspot_limit);
    view.clamped = view.hot_x != frame.x_pos || view.hot_y != frame.y_pos;
    return view;
}

// The box of the frames that count, with the hotspot pixel.
template <typename Counts>
view_box box_of(const std::vector<frame_view>& frames, Counts counts) {
    // Starting from the hotspot's own pixel keeps it inside the box: a 32 x 32 frame with hotspot
    // (40, 5) ends at -8, yet right stays 1.
    view_box box{0, 0, 1, 1};
    bool any = false;
    for (const frame_view& frame : frames) {
        if (!counts(frame)) continue;
        box = {std::min(box.left, -frame.hot_x), std::min(box.top, -frame.hot_y),
               std::max(box.right, frame.size.w - frame.hot_x), std::max(box.bottom, frame.size.h - frame.hot_y)};
        any = true;
    }
    return any ? box : view_box{-empty_box_reach, -empty_box_reach, empty_box_reach, empty_box_reach};
}

}  // namespace

int placeholder_colour() { return makeacol32(235, 40, 40, 255); }

set_view view_of_set(const gaf_file& file, const frame_images& images, const std::vector<frame_selection>& shown) {
    set_view view;
    for (std::size_t g = 0; g < file.gadgets.size(); ++g) {
        const std::vector<gaf_frame>& frames = file.gadgets[g].frames;
        cursor_view cursor{};
        for (const gaf_frame& frame : frames) cursor.frames.push_back(view_of_frame(frame, images));
        cursor.box = box_of(cursor.frames, [](const frame_view& f) { return f.sized; });
        cursor.image_box = box_of(cursor.frames, [](const frame_view& f) { return !f.placeholder; });
        cursor.shown = g < shown.size() ? shown[g] : frame_selection{frames.size(), 0, 0};
        view.cursors.push_back(std::move(cursor));
    }
    return view;
}
