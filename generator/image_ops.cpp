#include "generator/image_ops.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

#include "generator/visible_box.h"

namespace {

// Rows of a 32-bit memory bitmap; pixel values pass through unchanged, so
// the channel layout is whatever the library chose.
std::uint32_t* row_of(BITMAP* bmp, int y) { return reinterpret_cast<std::uint32_t*>(bmp->line[y]); }

}  // namespace

BITMAP* transposed(BITMAP* bmp) {
    BITMAP* out = create_bitmap(bmp->h, bmp->w);
    if (!out) return nullptr;
    for (int y = 0; y < bmp->h; ++y) {
        const std::uint32_t* in = row_of(bmp, y);
        for (int x = 0; x < bmp->w; ++x) row_of(out, x)[y] = in[x];
    }
    return out;
}

BITMAP* half_turned(BITMAP* bmp) {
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
    const std::uint32_t opaque = alpha_bits();
    const int x0 = std::max(0, target->cl - x), x1 = std::min(sprite->w, target->cr - x);
    const int y0 = std::max(0, target->ct - y), y1 = std::min(sprite->h, target->cb - y);
    for (int row = y0; row < y1; ++row) {
        const std::uint32_t* in = row_of(sprite, v_flip ? sprite->h - 1 - row : row);
        std::uint32_t* out = row_of(target, y + row);
        for (int column = x0; column < x1; ++column) {
            const std::uint32_t c = in[h_flip ? sprite->w - 1 - column : column];
            if (c & opaque) out[x + column] = c | opaque;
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
