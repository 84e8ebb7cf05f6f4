#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/context.h"

void draw_cursorrevive_frame(int i) {
    BITMAP* buf = ctx.buf;
    BITMAP* blue = ctx.blue;
    const int bw = blue->w;
    const int bh = blue->h;
    const int x = (buf->w - bw) >> 1;
    int y = (buf->h - bh) >> 1;

    // Upright copy: the first pixels of blue in reading order.
    int limit = (bh * bw * i) / 17;
    int ax = x, ay = y, col = 0;
    for (int Y = 0; Y < bh && limit > 0; ++Y)
        for (int X = 0; X < bw && limit > 0; ++X, --limit) {
            col = getpixel(blue, X, Y);
            putpixel(buf, x + X, y + Y, col);
            ax = x + X;
            ay = y + Y;
        }

    // Projection below the square: the last pixels, in reverse reading order,
    // each row spread about the centre column and three rows to a canvas row.
    y = (buf->h + ctx.square->h + bh) >> 1;
    int ox = 0, oy = 0;
    bool projected = false;
    limit = (bw * bh * (17 - i)) / 17;
    // A one-row image has only row 0, whose product is 0 for any divisor.
    const int spread = bh > 1 ? bh - 1 : 1;
    for (int Y = bh - 1; Y >= 0 && limit > 0; --Y)
        for (int X = bw - 1; X >= 0 && limit > 0; --X, --limit) {
            const int px = ((X - bw / 2) * Y * 2) / spread + bw / 2;
            col = getpixel(blue, X, Y);
            putpixel(buf, x + px, y + Y / 3, col);
            ox = x + px;
            oy = y + Y / 3;
            projected = true;
        }

    if (projected) line(buf, ox, oy, ax, ay, col);
}
