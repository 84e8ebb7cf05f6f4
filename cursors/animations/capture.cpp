/*
 * Adds nothing to a frame; the function returns at once.
 */
#include "animations.h"

void draw_cursorcapture_frame(int) {}
