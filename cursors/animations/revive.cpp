/*
 * Does no drawing of its own; the frame stays unchanged.
 */
#include "animations.h"

void draw_cursorrevive_frame(int) {}
