#include "generator/animations/defend_protect.h"

#include <allegro.h>

#include "generator/animations/animations.h"

namespace {

// itofix shifts left, which is undefined for a negative int; negating around
// it gives the same fixed value for the negative angles.
fixed angle_fixed(int a) { return a < 0 ? -itofix(-a) : itofix(a); }

// Three concentric arcs, each drawn on three neighbouring centre columns:
// the outline (outer, then inner) first, so the core colour wins.
void draw_ring(BITMAP* canvas, ring_angles a, int c0, int c1, int c2) {
    const int r = 17;
    const int w2 = canvas->w / 2;
    const int cy = canvas->h / 2 - 1;
    const fixed a1 = angle_fixed(a.a1);
    const fixed a2 = angle_fixed(a.a2);
    arc(canvas, w2 - 2, cy, a1, a2, r + 1, c0);
    arc(canvas, w2, cy, a1, a2, r + 1, c0);
    arc(canvas, w2 - 1, cy, a1, a2, r + 1, c0);
    arc(canvas, w2 - 2, cy, a1, a2, r - 1, c2);
    arc(canvas, w2, cy, a1, a2, r - 1, c2);
    arc(canvas, w2 - 1, cy, a1, a2, r - 1, c2);
    arc(canvas, w2 - 2, cy, a1, a2, r, c1);
    arc(canvas, w2, cy, a1, a2, r, c1);
    arc(canvas, w2 - 1, cy, a1, a2, r, c1);
}

}  // namespace

ring_angles defend_angles(int i) {
    if (i <= 7) {
        const int k = (127 * i) / 7;
        return {64 - k, 64 + k};
    }
    const int m = (127 * i - 889) / 7;
    return {64 + m, 64 - m};
}

ring_angles protect_angles(int i) {
    const int a1 = (255 * i) / (-8);
    return {a1, a1 + 64};
}

void draw_cursordefend_frame(BITMAP* canvas, const source_images&, int i) {
    // The last frame shows the square alone.
    if (i >= defend_frames - 1) return;
    const int black = makeacol(0, 0, 0, 255);
    draw_ring(canvas, defend_angles(i), black, makeacol(180, 180, 210, 255), black);
}

void draw_cursorprotect_frame(BITMAP* canvas, const source_images&, int i) {
    const int orange = makeacol(255, 155, 0, 255);
    draw_ring(canvas, protect_angles(i), orange, makeacol(255, 50, 50, 255), orange);
}
