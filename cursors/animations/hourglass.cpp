#include <allegro.h>

#include "animations.h"
#include "context.h"
#include "image_ops.h"

void make_hourglass_rev() { ctx.hourglass_rev = symetry_c(ctx.hourglass); }

void draw_cursorhourglass_frame(int) {}
