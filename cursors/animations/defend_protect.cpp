/*
 * Both functions here are empty, so neither changes the frame it is called for.
 */
#include "animations.h"

void draw_cursordefend_frame(int) {}
void draw_cursorprotect_frame(int) {}
