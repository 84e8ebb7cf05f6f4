#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/context.h"

// Two copies close in on the middle over frames 0-8 (yellow in even frames,
// red in odd ones, both placed from yellow's size); frames 9-12 show blue.
// draw_sprite copies transparent pixels too, so each copy replaces its
// whole rectangle.
void draw_cursorcapture_frame(int i) {
    BITMAP* buf = ctx.buf;
    if (i <= 8) {
        const int x = (buf->w - ctx.yellow->w) >> 1;
        const int y = (buf->h - ctx.yellow->h) >> 1;
        const int o = ((9 - i) * 3) / 2;
        BITMAP* img = i % 2 == 0 ? ctx.yellow : ctx.red;
        draw_sprite(buf, img, x - o, y);
        draw_sprite(buf, img, x + o, y);
    } else {
        draw_sprite(buf, ctx.blue, (buf->w - ctx.blue->w) >> 1, (buf->h - ctx.blue->h) >> 1);
    }
}
