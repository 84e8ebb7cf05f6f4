#pragma once

// Shared by the drawing rules: each takes the frame number and draws that
// frame on ctx.buf, after start_frame and before show_frame.

constexpr double pi = 3.14159265358979;

// Double to pixel offset: add 0.5, truncate toward zero (iround(-2.0) == -1).
inline int iround(double v) { return static_cast<int>(v + 0.5); }

// Start-up steps that make the two derived source images.
void make_move_arrow2();
void make_hourglass_rev();

void draw_cursormove_frame(int i);
void draw_cursorload_frame(int i);
void draw_cursorunload_frame(int i);
void draw_cursorrevive_frame(int i);
void draw_cursordefend_frame(int i);
void draw_cursorprotect_frame(int i);
void draw_cursorpatrol_frame(int i);
void draw_cursorrepair_frame(int i);
void draw_cursorattack_frame(int i);
void draw_cursorpickup_frame(int i);
void draw_cursorairstrike_frame(int i);
void draw_cursorteleport_frame(int i);
void draw_cursorreclamate_frame(int i);
void draw_cursorcapture_frame(int i);
void draw_cursorhourglass_frame(int i);
