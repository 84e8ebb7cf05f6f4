#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/context.h"

namespace {

// Draws blue at (x, y) at stage q (0 to 3H): a scan rectangle from row
// q - H down, then blue's rows from row q down over it.
void draw_scanned_copy(int x, int y, int q) {
    BITMAP* buf = ctx.buf;
    BITMAP* blue = ctx.blue;
    const int W = blue->w;
    const int H = blue->h;
    int p = q - H;
    if (p < 0) p = 0;
    if (p < H) rectfill(buf, x, y + p, x + W - 1, y + H - 1, makeacol(180, 180, 210, 255));
    p = q;
    blit(blue, buf, 0, p, x, y + p, W, H - p);
}

}  // namespace

void draw_cursorteleport_frame(int i) {
    BITMAP* buf = ctx.buf;
    const int W = ctx.blue->w;
    const int H = ctx.blue->h;
    const int e = i < 3 * H ? i : 6 * H - i;
    const int y = (buf->h - H) >> 1;
    draw_scanned_copy(((buf->w - ctx.square->w - W) >> 1) - 5, y, e);
    draw_scanned_copy(((buf->w + ctx.square->w - W) >> 1) + 5, y, 3 * H - e);
}
