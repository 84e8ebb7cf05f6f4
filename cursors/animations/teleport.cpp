/*
 * Accepts any frame number and draws nothing for it.
 */
#include "animations.h"

void draw_cursorteleport_frame(int) {}
