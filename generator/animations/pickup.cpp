#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "generator/image_ops.h"

// The upside-down arrow bobs down and back up; from frame 14 on it carries
// the marker with it.
void draw_cursorpickup_frame(int i) {
    BITMAP* buf = ctx.buf;
    const double angle = (2 * i) * pi / 23;
    const int k = iround(std::cos(angle) * 6);

    BITMAP* arrow = ctx.move_arrow;
    draw_alpha_sprite_v_flip(buf, arrow, (buf->w - arrow->w) >> 1, ((buf->h - arrow->h) >> 1) - 3 - k);

    BITMAP* blue = ctx.blue;
    const int y = i <= 13 ? (buf->h >> 1) + 8 : (buf->h >> 1) + 2 - k;
    draw_alpha_sprite(buf, blue, (buf->w - blue->w) >> 1, y);
}
