#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"

void draw_cursorpatrol_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* big = sources.image[source_ball6];
    BITMAP* dot = sources.image[source_ball4];
    const double amp = 16.0;

    const int big_x = canvas->w / 2 - big->w / 2 - 1;
    const int big_y = canvas->h / 2 - big->h / 2 - 1;
    if (i <= 3 || i >= 11)
        draw_sprite(canvas, big, big_x - iround(amp), big_y);
    else
        draw_sprite(canvas, big, big_x + iround(amp), big_y);

    // The trail runs over the top in the first half and under the bottom in
    // the second; dots outside that open half-turn are not drawn.
    const bool above = i <= 6;
    for (int e = 0; e < 3; ++e) {
        const int k = above ? i + e - 3 : i + e - 6;
        const double phase = 2.0 * k * pi / 8.0 - pi;
        const bool inside = above ? (-pi < phase && phase < 0.0) : (0.0 < phase && phase < pi);
        if (!inside) continue;
        const int x = canvas->w / 2 + iround(std::cos(phase) * amp);
        const int y = canvas->h / 2 + iround(std::sin(phase) * amp);
        draw_sprite(canvas, dot, x - dot->w / 2 - 1, y - dot->h / 2 - 1);
    }
}
