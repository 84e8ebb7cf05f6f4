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

void draw_alpha_sprite(BITMAP*, BITMAP*, int, int) {}
void draw_alpha_sprite_h_flip(BITMAP*, BITMAP*, int, int) {}
void draw_alpha_sprite_v_flip(BITMAP*, BITMAP*, int, int) {}
