#include <allegro.h>

#include "generator/animations/animations.h"

// Two copies close in on the middle over frames 0-8 (yellow in even frames,
// red in odd ones, both placed from yellow's size); frames 9-12 show blue.
// draw_sprite copies transparent pixels too, so each copy replaces its
// whole rectangle.
void draw_cursorcapture_frame(BITMAP* canvas, const source_images& sources, int i) {
    if (i <= 8) {
        const int x = (canvas->w - sources.image[source_yellow]->w) >> 1;
        const int y = (canvas->h - sources.image[source_yellow]->h) >> 1;
        const int o = ((9 - i) * 3) / 2;
        BITMAP* img = i % 2 == 0 ? sources.image[source_yellow] : sources.image[source_red];
        draw_sprite(canvas, img, x - o, y);
        draw_sprite(canvas, img, x + o, y);
    } else {
        draw_sprite(canvas, sources.image[source_blue], (canvas->w - sources.image[source_blue]->w) >> 1, (canvas->h - sources.image[source_blue]->h) >> 1);
    }
}
