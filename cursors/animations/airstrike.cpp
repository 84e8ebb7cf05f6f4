/*
 * Draws nothing: the frame number is ignored and no bitmap is touched.
 */
#include "animations.h"

void draw_cursorairstrike_frame(int) {}
