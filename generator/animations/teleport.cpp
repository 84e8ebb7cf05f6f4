#include <allegro.h>

#include "generator/animations/animations.h"

namespace {

// Draws blue at (x, y) at stage q (0 to 3 * height): a scan rectangle from row
// q - height down, then blue's rows from row q down over it.
void draw_scanned_copy(BITMAP* canvas, BITMAP* blue, int x, int y, int q) {
    const int width = blue->w;
    const int height = blue->h;
    int p = q - height;
    if (p < 0) p = 0;
    if (p < height) rectfill(canvas, x, y + p, x + width - 1, y + height - 1, makeacol(180, 180, 210, 255));
    p = q;
    blit(blue, canvas, 0, p, x, y + p, width, height - p);
}

}  // namespace

void draw_cursorteleport_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* blue = sources.image[source_blue];
    const int square_w = sources.image[source_square]->w;
    const int width = blue->w;
    const int height = blue->h;
    // Out over the first half of the frames, back over the second.
    const int frames = teleport_frames_per_blue_row * height;
    const int e = i < frames / 2 ? i : frames - i;
    const int y = (canvas->h - height) >> 1;
    draw_scanned_copy(canvas, blue, ((canvas->w - square_w - width) >> 1) - 5, y, e);
    draw_scanned_copy(canvas, blue, ((canvas->w + square_w - width) >> 1) + 5, y, 3 * height - e);
}
