#pragma once
struct BITMAP;
struct gaf_file;

// The canvas, the source images and the description stream, shared by the
// frame pipeline and the drawing rules for the whole run.
struct context {
    BITMAP* buf = nullptr;
    gaf_file* description = nullptr;
    bool preview = false;
    bool no_preview = false;  // --no-preview: no window even with a display

    BITMAP* square = nullptr;
    BITMAP* circle = nullptr;
    BITMAP* blue = nullptr;
    BITMAP* red = nullptr;
    BITMAP* yellow = nullptr;
    BITMAP* ball6 = nullptr;
    BITMAP* ball4 = nullptr;
    BITMAP* bigblue = nullptr;
    BITMAP* broken0 = nullptr;
    BITMAP* broken1 = nullptr;
    BITMAP* bomb_y = nullptr;
    BITMAP* bomb_r = nullptr;
    BITMAP* hourglass = nullptr;
    BITMAP* hourglass_rev = nullptr;
    BITMAP* attack_y0 = nullptr;
    BITMAP* attack_r0 = nullptr;
    BITMAP* attack_y1 = nullptr;
    BITMAP* attack_r1 = nullptr;
    BITMAP* attack_y2 = nullptr;
    BITMAP* attack_r2 = nullptr;
    BITMAP* attack_y3 = nullptr;
    BITMAP* attack_r3 = nullptr;
    BITMAP* move_arrow = nullptr;
    BITMAP* move_arrow2 = nullptr;
};

extern context ctx;
