#include "generator/visible_box.h"

#include <allegro.h>

namespace {

const std::uint32_t* row_of(const BITMAP* bmp, int y) { return reinterpret_cast<const std::uint32_t*>(bmp->line[y]); }

// The pixels of a row OR-ed together hold an alpha bit when one of them does.
bool row_visible(const BITMAP* bmp, int y, std::uint32_t alpha) {
    const std::uint32_t* row = row_of(bmp, y);
    std::uint32_t bits = 0;
    for (int x = 0; x < bmp->w; ++x) bits |= row[x];
    return (bits & alpha) != 0;
}

}  // namespace

std::uint32_t alpha_bits() { return static_cast<std::uint32_t>(makeacol(0, 0, 0, 255)); }

// The first and last visible rows, from the top and from the bottom; then
// the pixels of the rows between OR-ed down each column tell which columns
// hold a visible pixel.
pixel_box visible_box(const BITMAP* bmp, std::vector<std::uint32_t>& columns) {
    const std::uint32_t alpha = alpha_bits();
    const int w = bmp->w, h = bmp->h;
    int top = 0;
    while (top < h && !row_visible(bmp, top, alpha)) ++top;
    if (top == h) return {0, 0, -1, -1};
    int bottom = h - 1;
    while (bottom > top && !row_visible(bmp, bottom, alpha)) --bottom;
    columns.assign(w, 0);
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* row = row_of(bmp, y);
        for (int x = 0; x < w; ++x) columns[x] |= row[x];
    }
    int left = 0;
    while (!(columns[left] & alpha)) ++left;
    int right = w - 1;
    while (!(columns[right] & alpha)) --right;
    return {left, top, right, bottom};
}

bool any_visible(const pixel_box& box) { return box.right >= box.left; }

bool reaches_edge(const BITMAP* canvas, const pixel_box& box) {
    return any_visible(box) &&
           (box.left == 0 || box.top == 0 || box.right == canvas->w - 1 || box.bottom == canvas->h - 1);
}
