#pragma once
#include <vector>

#include "formats/cursor_set.h"
#include "generator/source_image.h"

struct BITMAP;

// The drawing rules of the animated cursors: each draws frame i on the
// canvas from the run's sources, after start_frame and before the frame is
// saved.
using drawing_function = void (*)(BITMAP* canvas, const source_images& sources, int i);

// The function of a rule of the set; nullptr for drawing_rule::none.
drawing_function drawing_function_of(drawing_rule rule);

// The sources a rule lays by their visible pixels (draw_alpha_sprite), each
// of those pixels made opaque.
std::vector<source_id> sources_laid_opaque(drawing_rule rule);

constexpr double pi = 3.14159265358979;

// Double to pixel offset: add 0.5, truncate toward zero (iround(-2.0) == -1).
inline int iround(double v) { return static_cast<int>(v + 0.5); }

void draw_cursormove_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorload_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorunload_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorrevive_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursordefend_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorprotect_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorpatrol_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorrepair_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorattack_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorpickup_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorairstrike_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorteleport_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorreclamate_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorcapture_frame(BITMAP* canvas, const source_images& sources, int i);
void draw_cursorhourglass_frame(BITMAP* canvas, const source_images& sources, int i);
