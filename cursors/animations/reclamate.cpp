/*
 * Returns without drawing, for every frame number.
 */
#include "animations.h"

void draw_cursorreclamate_frame(int) {}
