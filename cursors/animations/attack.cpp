/*
 * Leaves the frame as it was, whatever number is passed.
 */
#include "animations.h"

void draw_cursorattack_frame(int) {}
