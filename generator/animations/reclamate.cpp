#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/context.h"

void draw_cursorreclamate_frame(int i) {
    BITMAP* buf = ctx.buf;
    BITMAP* blue = ctx.blue;
    const int W = blue->w;
    const int H = blue->h;
    if (i > 7) {
        draw_sprite(buf, blue, (buf->w - W) >> 1, (buf->h - H) >> 1);
        return;
    }

    // Each visible pixel is pushed outward along the ray from blue's centre
    // point; the quarter-pixel offset keeps that point off every pixel and,
    // with truncation, puts frame 7 exactly where draw_sprite does.
    const int x = buf->w >> 1;
    const int y = buf->h >> 1;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const int c = getpixel(blue, X, Y);
            if (geta(c) == 0) continue;
            const double dx = X - (W * 0.5 - 0.25);
            const double dy = Y - (H * 0.5 - 0.25);
            const double l = std::sqrt(dx * dx + dy * dy);
            const double p = 1.0 + ((7.0 - i) * 12.0 / 7.0) / l;
            putpixel(buf, static_cast<int>(x + dx * p), static_cast<int>(y + dy * p), c);
        }
}
