#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/image_ops.h"

// The bomb falls one pixel a frame, bomb_r in even frames and bomb_y in odd
// ones, both placed from bomb_y's size.
void draw_cursorairstrike_frame(BITMAP* canvas, const source_images& sources, int i) {
    const int x = (canvas->w - sources.image[source_bomb_yellow]->w) >> 1;
    const int y = ((canvas->h - sources.image[source_bomb_yellow]->h) >> 1) + i - 10;
    draw_alpha_sprite(canvas, i % 2 != 0 ? sources.image[source_bomb_yellow] : sources.image[source_bomb_red], x, y);
}
