/*
 * An empty frame function: it reads no state and changes none.
 */
#include "animations.h"

void draw_cursorpickup_frame(int) {}
