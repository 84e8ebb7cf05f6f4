/*
 * Has no drawing steps, so the frame number makes no difference.
 */
#include "animations.h"

void draw_cursorpatrol_frame(int) {}
