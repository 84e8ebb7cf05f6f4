/*
 * Makes the second arrow by transposing the first, so 20 x 8 becomes 8 x 20; the frame function
 * draws nothing.
 */
#include <allegro.h>

#include "animations.h"
#include "context.h"
#include "image_ops.h"

void make_move_arrow2() { ctx.move_arrow2 = symetry(ctx.move_arrow); }

void draw_cursormove_frame(int) {}
