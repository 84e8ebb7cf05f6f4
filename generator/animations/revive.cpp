#include <allegro.h>

#include "generator/animations/animations.h"

void draw_cursorrevive_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* blue = sources.image[source_blue];
    const int bw = blue->w;
    const int bh = blue->h;
    const int x = (canvas->w - bw) >> 1;
    int y = (canvas->h - bh) >> 1;

    // Upright copy: the first pixels of blue in reading order.
    const int last = revive_frames - 1;
    int limit = (bh * bw * i) / last;
    int ax = x, ay = y, col = 0;
    for (int row = 0; row < bh && limit > 0; ++row)
        for (int column = 0; column < bw && limit > 0; ++column, --limit) {
            col = getpixel(blue, column, row);
            putpixel(canvas, x + column, y + row, col);
            ax = x + column;
            ay = y + row;
        }

    // Projection below the square: the last pixels, in reverse reading order,
    // each row spread about the centre column and three rows to a canvas row.
    y = (canvas->h + sources.image[source_square]->h + bh) >> 1;
    int ox = 0, oy = 0;
    bool projected = false;
    limit = (bw * bh * (last - i)) / last;
    // A one-row image has only row 0, whose product is 0 for any divisor.
    const int spread = bh > 1 ? bh - 1 : 1;
    for (int row = bh - 1; row >= 0 && limit > 0; --row)
        for (int column = bw - 1; column >= 0 && limit > 0; --column, --limit) {
            const int px = ((column - bw / 2) * row * 2) / spread + bw / 2;
            col = getpixel(blue, column, row);
            putpixel(canvas, x + px, y + row / 3, col);
            ox = x + px;
            oy = y + row / 3;
            projected = true;
        }

    if (projected) line(canvas, ox, oy, ax, ay, col);
}
