#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"

namespace {

// One hop is a half circle of radius amp in steps + 1 positions.
constexpr double amp = 8.0;
constexpr int steps = 11;

double hop_angle(int e) { return static_cast<double>(e) * pi / static_cast<double>(steps); }
int hop_c(int e) { return iround(std::cos(hop_angle(e)) * amp); }
int hop_s(int e) { return iround(std::sin(hop_angle(e)) * amp); }

}  // namespace

void draw_cursorload_frame(BITMAP* canvas, const source_images& sources, int i) {
    BITMAP* blue = sources.image[source_blue];
    const int y = (canvas->h - blue->h) >> 1;

    int x = (canvas->w - sources.image[source_square]->w - blue->w) >> 1;
    int e = i < steps ? i : steps;
    draw_sprite(canvas, blue, x - hop_c(e), y - hop_s(e));

    // The right copy starts its hop late enough to land on the last frame.
    const int last = load_frames - 1;
    x = (canvas->w + sources.image[source_square]->w - 2 - blue->w) >> 1;
    e = i < last - steps ? 0 : i + steps - last;
    draw_sprite_h_flip(canvas, blue, x + hop_c(e), y - hop_s(e));
}

void draw_cursorunload_frame(BITMAP* canvas, const source_images& sources, int i) {
    draw_cursorload_frame(canvas, sources, unload_frames - 1 - i);
}
