#include "image_ops.h"

#include <allegro.h>

BITMAP* symetry(BITMAP* bmp) {
    BITMAP* out = create_bitmap(bmp->h, bmp->w);
    if (!out) return nullptr;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) putpixel(out, y, x, getpixel(bmp, x, y));
    return out;
}

BITMAP* symetry_c(BITMAP* bmp) {
    BITMAP* out = create_bitmap(bmp->w, bmp->h);
    if (!out) return nullptr;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) putpixel(out, bmp->w - 1 - x, bmp->h - 1 - y, getpixel(bmp, x, y));
    return out;
}

namespace {

// Lays the visible pixels of sprite onto target at (x, y), opaque; h_flip and
// v_flip choose which sprite pixel is read for each target position.
// putpixel drops the positions outside the target.
void alpha_copy(BITMAP* target, BITMAP* sprite, int x, int y, bool h_flip, bool v_flip) {
    const int opaque = makeacol(0, 0, 0, 255);
    for (int Y = 0; Y < sprite->h; ++Y)
        for (int X = 0; X < sprite->w; ++X) {
            const int sx = h_flip ? sprite->w - 1 - X : X;
            const int sy = v_flip ? sprite->h - 1 - Y : Y;
            const int c = getpixel(sprite, sx, sy);
            if (geta(c) != 0) putpixel(target, x + X, y + Y, c | opaque);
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
