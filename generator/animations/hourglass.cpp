#include <allegro.h>

#include "generator/animations/animations.h"

namespace {

// rotate_sprite(bmp, sprite, x, y, angle) without its left shift of x and y,
// undefined for the negative positions of an image larger than the canvas:
// the same fixed-point arguments, by multiplication, to the same routine.
void rotate_about_centre(BITMAP* bmp, BITMAP* sprite, int x, int y, fixed angle) {
    const fixed one = 0x10000;
    bmp->vtable->pivot_scaled_sprite_flip(bmp, sprite, x * one + sprite->w * one / 2, y * one + sprite->h * one / 2,
                                          sprite->w * (one / 2), sprite->h * (one / 2), angle, one, FALSE);
}

}  // namespace

// Frames 0-4: the hourglass with top and bottom bands from the turned
// image, i + 3 rows deep; frames 5-7: the turned image rotated by 1/8, 1/4
// and 3/8 of a turn about its centre.
void draw_cursorhourglass_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* hg = sources.image[source_hourglass];
    BITMAP* rev = sources.hourglass_half_turned;
    const int w = hg->w;
    const int h = hg->h;
    const int x0 = (canvas->w - w) >> 1;
    const int y0 = (canvas->h - h) >> 1;
    if (i <= 4) {
        int p = i + 3;
        blit(rev, canvas, 0, 0, x0, y0, w, p);
        blit(hg, canvas, 0, p, x0, y0 + p, w, h - p);
        p = h - i - 3;
        blit(rev, canvas, 0, p, x0, y0 + p, w, h - p);
    } else {
        rotate_about_centre(canvas, rev, x0, y0, itofix(((i - 4) * 128) / 4));
    }
}
