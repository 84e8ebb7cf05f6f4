#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "generator/image_ops.h"

// The bomb falls one pixel a frame, bomb_r in even frames and bomb_y in odd
// ones, both placed from bomb_y's size.
void draw_cursorairstrike_frame(int i) {
    BITMAP* buf = ctx.buf;
    const int x = (buf->w - ctx.bomb_y->w) >> 1;
    const int y = ((buf->h - ctx.bomb_y->h) >> 1) + i - 10;
    draw_alpha_sprite(buf, i % 2 != 0 ? ctx.bomb_y : ctx.bomb_r, x, y);
}
