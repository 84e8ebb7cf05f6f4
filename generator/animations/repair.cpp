#include <allegro.h>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "generator/image_ops.h"

// The two broken halves close in on their centred places over frames 0-9;
// frames 10 and 11 show the whole piece. Both halves share broken0's top edge.
void draw_cursorrepair_frame(int i) {
    BITMAP* buf = ctx.buf;
    if (i <= 9) {
        const int d = ((9 - i) * 10) / 9;
        const int y = (buf->h - ctx.broken0->h) >> 1;
        draw_alpha_sprite(buf, ctx.broken0, (buf->w - ctx.broken0->w) / 2 - d, y);
        draw_alpha_sprite(buf, ctx.broken1, (buf->w - ctx.broken1->w) / 2 + d, y);
    } else {
        draw_alpha_sprite(buf, ctx.bigblue, (buf->w - ctx.bigblue->w) >> 1, (buf->h - ctx.bigblue->h) >> 1);
    }
}
