/*
 * Neither function draws; calling them has no effect on any bitmap.
 */
#include "animations.h"

void draw_cursorload_frame(int) {}
void draw_cursorunload_frame(int) {}
