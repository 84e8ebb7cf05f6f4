#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/image_ops.h"

// Four corner pieces pushed out diagonally by a spread that pulses from 12
// to 8 and back; even frames use the y set, odd frames the r set. Every
// piece is placed from attack_y0's size.
void draw_cursorattack_frame(BITMAP* canvas, const source_images& sources, int i) {
    const int x = (canvas->w - sources.image[source_attack_y0]->w) >> 1;
    const int y = (canvas->h - sources.image[source_attack_y0]->h) >> 1;
    const double angle = (2 * i) * pi / 9 + pi;
    const int e = 10 - iround(2 * std::cos(angle));
    const int s = (e * 10) / 9;
    const bool even = i % 2 == 0;
    draw_alpha_sprite(canvas, even ? sources.image[source_attack_y0] : sources.image[source_attack_r0], x - 1 - s, y - 1 - s);
    draw_alpha_sprite(canvas, even ? sources.image[source_attack_y1] : sources.image[source_attack_r1], x + s, y - 1 - s);
    draw_alpha_sprite(canvas, even ? sources.image[source_attack_y2] : sources.image[source_attack_r2], x - 1 - s, y + s);
    draw_alpha_sprite(canvas, even ? sources.image[source_attack_y3] : sources.image[source_attack_r3], x + s, y + s);
}
