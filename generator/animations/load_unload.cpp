#include <allegro.h>

#include <cmath>

#include "generator/animations/animations.h"
#include "generator/context.h"

namespace {

// One hop is a half circle of radius amp in steps + 1 positions.
constexpr double amp = 8.0;
constexpr int steps = 11;

double hop_angle(int e) { return static_cast<double>(e) * pi / static_cast<double>(steps); }
int hop_c(int e) { return iround(std::cos(hop_angle(e)) * amp); }
int hop_s(int e) { return iround(std::sin(hop_angle(e)) * amp); }

}  // namespace

void draw_cursorload_frame(int i) {
    BITMAP* buf = ctx.buf;
    BITMAP* blue = ctx.blue;
    const int y = (buf->h - blue->h) >> 1;

    int x = (buf->w - ctx.square->w - blue->w) >> 1;
    int e = i < steps ? i : steps;
    draw_sprite(buf, blue, x - hop_c(e), y - hop_s(e));

    // The right copy starts its hop late enough to land on the last frame.
    x = (buf->w + ctx.square->w - 2 - blue->w) >> 1;
    e = i < 15 - steps ? 0 : i + steps - 15;
    draw_sprite_h_flip(buf, blue, x + hop_c(e), y - hop_s(e));
}

void draw_cursorunload_frame(int i) {
    const int f = 15 - i;
    draw_cursorload_frame(f);
}
