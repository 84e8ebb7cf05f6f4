#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/image_ops.h"

// The two broken halves close in on their centred places over frames 0-9;
// frames 10 and 11 show the whole piece. Both halves share broken0's top edge.
void draw_cursorrepair_frame(BITMAP* canvas, const source_images& sources, int i) {
    if (i <= 9) {
        const int d = ((9 - i) * 10) / 9;
        const int y = (canvas->h - sources.image[source_broken0]->h) >> 1;
        draw_alpha_sprite(canvas, sources.image[source_broken0], (canvas->w - sources.image[source_broken0]->w) / 2 - d, y);
        draw_alpha_sprite(canvas, sources.image[source_broken1], (canvas->w - sources.image[source_broken1]->w) / 2 + d, y);
    } else {
        draw_alpha_sprite(canvas, sources.image[source_bigblue], (canvas->w - sources.image[source_bigblue]->w) >> 1, (canvas->h - sources.image[source_bigblue]->h) >> 1);
    }
}
