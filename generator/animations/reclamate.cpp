#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"

void draw_cursorreclamate_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* blue = sources.image[source_blue];
    const int width = blue->w;
    const int height = blue->h;
    if (i > 7) {
        draw_sprite(canvas, blue, (canvas->w - width) >> 1, (canvas->h - height) >> 1);
        return;
    }

    // Each visible pixel is pushed outward along the ray from blue's centre
    // point; the quarter-pixel offset keeps that point off every pixel and,
    // with truncation, puts frame 7 exactly where draw_sprite does.
    const int x = canvas->w >> 1;
    const int y = canvas->h >> 1;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const int c = getpixel(blue, column, row);
            if (geta(c) == 0) continue;
            const double dx = column - (width * 0.5 - 0.25);
            const double dy = row - (height * 0.5 - 0.25);
            const double l = std::sqrt(dx * dx + dy * dy);
            const double p = 1.0 + ((7.0 - i) * 12.0 / 7.0) / l;
            putpixel(canvas, static_cast<int>(x + dx * p), static_cast<int>(y + dy * p), c);
        }
}
