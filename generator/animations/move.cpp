#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/image_ops.h"

// Four arrows pushed out from the square's sides on a cosine, at rest in
// frame 0 and farthest out in frame 4. The rest offsets (+4 top/left, -5
// bottom/right) are deliberately unequal.
void draw_cursormove_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* arrow = sources.image[source_move_arrow];
    BITMAP* arrow2 = sources.move_arrow_transposed;
    const int sw = sources.image[source_square]->w;
    const int sh = sources.image[source_square]->h;
    const double amp = static_cast<double>(sh) / 8.0;
    const double phase = pi;
    const double angle = static_cast<double>(i) * pi / 4.0 + phase;
    const int d = iround((1.0 + std::cos(angle)) * amp);

    const int ax = (canvas->w - arrow->w) >> 1;
    const int ty = (canvas->h - arrow2->h) >> 1;
    draw_alpha_sprite(canvas, arrow, ax, canvas->h / 2 - arrow->h - sh / 2 + 4 - d);
    draw_alpha_sprite_v_flip(canvas, arrow, ax, canvas->h / 2 + sh / 2 - 5 + d);
    draw_alpha_sprite(canvas, arrow2, canvas->w / 2 - arrow2->w - sw / 2 + 4 - d, ty);
    draw_alpha_sprite_h_flip(canvas, arrow2, canvas->w / 2 + sw / 2 - 5 + d, ty);
}
