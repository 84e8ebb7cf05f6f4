#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "generator/image_ops.h"

void make_move_arrow2() { ctx.move_arrow2 = symetry(ctx.move_arrow); }

// Four arrows pushed out from the square's sides on a cosine, at rest in
// frame 0 and farthest out in frame 4. The rest offsets (+4 top/left, -5
// bottom/right) are deliberately unequal.
void draw_cursormove_frame(int i) {
    BITMAP* buf = ctx.buf;
    BITMAP* arrow = ctx.move_arrow;
    BITMAP* arrow2 = ctx.move_arrow2;
    const int sw = ctx.square->w;
    const int sh = ctx.square->h;
    const double amp = static_cast<double>(sh) / 8.0;
    const double phase = pi;
    const double angle = static_cast<double>(i) * pi / 4.0 + phase;
    const int d = iround((1.0 + std::cos(angle)) * amp);

    const int ax = (buf->w - arrow->w) >> 1;
    const int ty = (buf->h - arrow2->h) >> 1;
    draw_alpha_sprite(buf, arrow, ax, buf->h / 2 - arrow->h - sh / 2 + 4 - d);
    draw_alpha_sprite_v_flip(buf, arrow, ax, buf->h / 2 + sh / 2 - 5 + d);
    draw_alpha_sprite(buf, arrow2, buf->w / 2 - arrow2->w - sw / 2 + 4 - d, ty);
    draw_alpha_sprite_h_flip(buf, arrow2, buf->w / 2 + sw / 2 - 5 + d, ty);
}
