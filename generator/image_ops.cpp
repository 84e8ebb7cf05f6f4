#include "generator/image_ops.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

namespace {

// Rows of a 32-bit memory bitmap; pixel values pass through unchanged, so
// the channel layout is whatever the library chose.
std::uint32_t* row_of(BITMAP* bmp, int y) { return reinterpret_cast<std::uint32_t*>(bmp->line[y]); }

}  // namespace

BITMAP* symetry(BITMAP* bmp) {
    BITMAP* out = create_bitmap(bmp->h, bmp->w);
    if (!out) return nullptr;
    for (int y = 0; y < bmp->h; ++y) {
        const std::uint32_t* in = row_of(bmp, y);
        for (int x = 0; x < bmp->w; ++x) row_of(out, x)[y] = in[x];
    }
    return out;
}

BITMAP* symetry_c(BITMAP* bmp) {
    BITMAP* out = create_bitmap(bmp->w, bmp->h);
    if (!out) return nullptr;
    for (int y = 0; y < bmp->h; ++y) {
        const std::uint32_t* in = row_of(bmp, y);
        std::uint32_t* turned = row_of(out, bmp->h - 1 - y);
        for (int x = 0; x < bmp->w; ++x) turned[bmp->w - 1 - x] = in[x];
    }
    return out;
}

namespace {

// Lays the visible pixels of sprite onto target at (x, y), opaque; h_flip and
// v_flip choose which sprite pixel is read for each target position. Like
// putpixel, it drops the positions outside the target's clipping rectangle.
void alpha_copy(BITMAP* target, BITMAP* sprite, int x, int y, bool h_flip, bool v_flip) {
    // The alpha bits: a pixel is visible when any is set (geta != 0), and
    // setting them all makes it opaque.
    const std::uint32_t opaque = static_cast<std::uint32_t>(makeacol(0, 0, 0, 255));
    const int x0 = std::max(0, target->cl - x), x1 = std::min(sprite->w, target->cr - x);
    const int y0 = std::max(0, target->ct - y), y1 = std::min(sprite->h, target->cb - y);
    for (int Y = y0; Y < y1; ++Y) {
        const std::uint32_t* in = row_of(sprite, v_flip ? sprite->h - 1 - Y : Y);
        std::uint32_t* out = row_of(target, y + Y);
        for (int X = x0; X < x1; ++X) {
            const std::uint32_t c = in[h_flip ? sprite->w - 1 - X : X];
            if (c & opaque) out[x + X] = c | opaque;
        }
    }
}

}  // namespace

void draw_alpha_sprite(BITMAP* target, BITMAP* sprite, int x, int y) {
    alpha_copy(target, sprite, x, y, false, false);
}

void draw_alpha_sprite_h_flip(BITMAP* target, BITMAP* sprite, int x, int y) {
    alpha_copy(target, sprite, x, y, true, false);
}

void draw_alpha_sprite_v_flip(BITMAP* target, BITMAP* sprite, int x, int y) {
    alpha_copy(target, sprite, x, y, false, true);
}
