#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/image_ops.h"

// The upside-down arrow bobs down and back up; from frame 14 on it carries
// the marker with it.
void draw_cursorpickup_frame(BITMAP* canvas, const source_images& sources, int i) {
    const double angle = (2 * i) * pi / (pickup_frames - 1);
    const int k = iround(std::cos(angle) * 6);

    BITMAP* arrow = sources.image[source_move_arrow];
    draw_alpha_sprite_v_flip(canvas, arrow, (canvas->w - arrow->w) >> 1, ((canvas->h - arrow->h) >> 1) - 3 - k);

    BITMAP* blue = sources.image[source_blue];
    const int y = i <= 13 ? (canvas->h >> 1) + 8 : (canvas->h >> 1) + 2 - k;
    draw_alpha_sprite(canvas, blue, (canvas->w - blue->w) >> 1, y);
}
