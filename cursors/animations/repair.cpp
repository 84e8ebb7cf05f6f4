/*
 * Puts no pixels on the frame and ignores its number.
 */
#include "animations.h"

void draw_cursorrepair_frame(int) {}
