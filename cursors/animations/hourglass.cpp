#include <allegro.h>

#include "animations.h"
#include "context.h"
#include "image_ops.h"

void make_hourglass_rev() { ctx.hourglass_rev = symetry_c(ctx.hourglass); }

// Frames 0-4: the hourglass with top and bottom bands from the turned
// image, i + 3 rows deep; frames 5-7: the turned image rotated by 1/8, 1/4
// and 3/8 of a turn about its centre.
void draw_cursorhourglass_frame(int i) {
    BITMAP* buf = ctx.buf;
    BITMAP* hg = ctx.hourglass;
    BITMAP* rev = ctx.hourglass_rev;
    const int w = hg->w;
    const int h = hg->h;
    const int x0 = (buf->w - w) >> 1;
    const int y0 = (buf->h - h) >> 1;
    if (i <= 4) {
        int p = i + 3;
        blit(rev, buf, 0, 0, x0, y0, w, p);
        blit(hg, buf, 0, p, x0, y0 + p, w, h - p);
        p = h - i - 3;
        blit(rev, buf, 0, p, x0, y0 + p, w, h - p);
    } else {
        rotate_sprite(buf, rev, x0, y0, itofix(((i - 4) * 128) / 4));
    }
}
