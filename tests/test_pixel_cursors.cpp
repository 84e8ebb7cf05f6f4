#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "generator/animations/animations.h"
#include "generator/animations/defend_protect.h"
#include "fixtures.h"
#include "generator/frame_pipeline.h"

namespace {

using point = std::pair<int, int>;

class PixelCursors : public canvas_test {
protected:
    // One frame as the run draws it: prelude with base, then the rule.
    BITMAP* frame(drawing_function draw, int i, BITMAP* base) {
        start_frame(canvas, base);
        if (draw) draw(canvas, sources, i);
        return snapshot();
    }
};

// Whether the whole sprite (mirrored left-to-right if flip) lies on canvas
// with its top-left corner at (x, y).
bool sprite_at(BITMAP* canvas, BITMAP* sprite, int x, int y, bool flip = false) {
    if (x < 0 || y < 0 || x + sprite->w > canvas->w || y + sprite->h > canvas->h) return false;
    for (int v = 0; v < sprite->h; ++v)
        for (int u = 0; u < sprite->w; ++u) {
            const int su = flip ? sprite->w - 1 - u : u;
            if (getpixel(canvas, x + u, y + v) != getpixel(sprite, su, v)) return false;
        }
    return true;
}

// Every top-left corner at which the whole sprite lies on the canvas.
std::vector<point> find_sprite(BITMAP* canvas, BITMAP* sprite, bool flip = false) {
    std::vector<point> found;
    for (int y = 0; y + sprite->h <= canvas->h; ++y)
        for (int x = 0; x + sprite->w <= canvas->w; ++x)
            if (sprite_at(canvas, sprite, x, y, flip)) found.emplace_back(x, y);
    return found;
}

// Points where two canvases differ.
std::vector<point> differences(BITMAP* a, BITMAP* b) {
    std::vector<point> d;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (getpixel(a, x, y) != getpixel(b, x, y)) d.emplace_back(x, y);
    return d;
}

std::vector<point> only(point p) { return {p}; }

BITMAP* make_plain(int w, int h, int colour) {
    BITMAP* b = create_bitmap(w, h);
    clear_to_color(b, colour);
    return b;
}

// ---------------------------------------------------------------- load, unload

// Hop offsets by step, and the hop step of each copy by load frame.
const int hop_c[12] = {8, 8, 7, 5, 3, 1, 0, -2, -4, -6, -7, -7};
const int hop_s[12] = {0, 2, 4, 6, 7, 8, 8, 7, 6, 4, 2, 0};
const int load_left_step[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11};
const int load_right_step[16] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

class LoadUnload : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        sources.image[source_square] = own(make_fixture(31, 26, 3));
        sources.image[source_blue] = own(make_fixture(7, 5, 1));
    }
};

TEST_F(LoadUnload, CopiesHopThroughTheOffsetTableOnTheirSchedules) {
    // 31-wide square, 7 x 5 blue: left base (128 - 31 - 7) >> 1 = 45,
    // right base (126 + 31 - 7) >> 1 = 75, row (128 - 5) >> 1 = 61.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("load frame " + std::to_string(i));
        BITMAP* f = frame(draw_cursorload_frame, i, sources.image[source_square]);
        const int l = load_left_step[i];
        const int r = load_right_step[i];
        EXPECT_EQ(find_sprite(f, sources.image[source_blue]), only({45 - hop_c[l], 61 - hop_s[l]}));
        EXPECT_EQ(find_sprite(f, sources.image[source_blue], true), only({75 + hop_c[r], 61 - hop_s[r]}));
    }
}

TEST_F(LoadUnload, FrameSevenPositionsOfBothCopies) {
    BITMAP* f = frame(draw_cursorload_frame, 7, sources.image[source_square]);
    EXPECT_TRUE(sprite_at(f, sources.image[source_blue], 45 + 2, 61 - 7));
    EXPECT_TRUE(sprite_at(f, sources.image[source_blue], 75 + 5, 61 - 6, true));
}

TEST_F(LoadUnload, UnloadFrameIsLoadFrameFifteenMinusI) {
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("unload frame " + std::to_string(i));
        BITMAP* unload = frame(draw_cursorunload_frame, i, sources.image[source_square]);
        BITMAP* load = frame(draw_cursorload_frame, 15 - i, sources.image[source_square]);
        EXPECT_TRUE(same_image(unload, load));
    }
}

TEST_F(LoadUnload, TransparentPixelsOfBlueReplaceTheSquare) {
    // Frame 15 puts the right copy 7 pixels inside the square's right edge.
    putpixel(sources.image[source_blue], 6, 2, makeacol(10, 20, 30, 0));
    BITMAP* f = frame(draw_cursorload_frame, 15, sources.image[source_square]);
    EXPECT_EQ(getpixel(f, 75 - 7 + 0, 61 + 2), makeacol(10, 20, 30, 0));
}

// ---------------------------------------------------------------- revive

const int revive_upright[18] = {0, 23, 47, 70, 94, 117, 141, 164, 188, 211, 235, 258, 282, 305, 329, 352, 376, 400};
const int revive_projected[18] = {400, 376, 352, 329, 305, 282, 258, 235, 211, 188, 164, 141, 117, 94, 70, 47, 23, 0};

class Revive : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        // Only the square's height matters; one plain colour keeps it apart
        // from every pixel of blue.
        sources.image[source_square] = own(make_plain(31, 32, makeacol(1, 2, 3, 255)));
        sources.image[source_blue] = own(make_fixture(20, 20, 5));
    }
    int blue_at(int k) const { return getpixel(sources.image[source_blue], k % 20, k / 20); }
    int upright_at(BITMAP* f, int k) const { return getpixel(f, 54 + k % 20, 54 + k / 20); }
};

// For every frame: blue's first pixels stand upright up to the budget, the
// rest of the upright box does not, and the closing line ends on the last
// upright pixel (or the box corner) in the colour of the last pixel the
// projection copied, which is the last one its budget reaches.
TEST_F(Revive, BudgetsOfBothPasses) {
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        BITMAP* f = frame(draw_cursorrevive_frame, i, sources.image[source_square]);
        const int up = revive_upright[i];
        const int proj = revive_projected[i];
        const bool has_line = proj > 0;
        const int kept = has_line && up > 0 ? up - 1 : up;
        for (int k = 0; k < kept; ++k) ASSERT_EQ(upright_at(f, k), blue_at(k)) << "pixel " << k;
        const int end = up > 0 ? up - 1 : 0;
        for (int k = up; k < 400; ++k) {
            if (has_line && k == end) continue;
            ASSERT_NE(upright_at(f, k), blue_at(k)) << "pixel " << k;
        }
        if (has_line) {
            EXPECT_EQ(upright_at(f, end), blue_at(400 - proj));
        }
    }
}

TEST_F(Revive, FrameFiveLineAndTheUndrawnPixel) {
    BITMAP* f = frame(draw_cursorrevive_frame, 5, sources.image[source_square]);
    const int col = getpixel(sources.image[source_blue], 18, 5);
    EXPECT_EQ(getpixel(f, 68, 91), col);
    EXPECT_EQ(getpixel(f, 70, 59), col);
    EXPECT_EQ(getpixel(f, 69, 75), col);
    // Source pixel (17, 5) is drawn by neither pass: the square shows.
    EXPECT_EQ(getpixel(f, 54 + 17, 59), makeacol(1, 2, 3, 255));
    EXPECT_EQ(getpixel(f, 54 + 16, 59), col);
    EXPECT_EQ(getpixel(f, 54 + 15, 59), getpixel(sources.image[source_blue], 15, 5));
}

TEST_F(Revive, FrameZeroIsTheWholeProjection) {
    BITMAP* f = frame(draw_cursorrevive_frame, 0, sources.image[source_square]);
    const int corner = getpixel(sources.image[source_blue], 0, 0);
    // The line runs from the apex to the upright box's corner.
    EXPECT_EQ(getpixel(f, 64, 90), corner);
    EXPECT_EQ(getpixel(f, 54, 54), corner);
    EXPECT_EQ(getpixel(f, 59, 72), corner);
    // Truncating division: row 10 maps column 0 to 0, row 11 to -1.
    EXPECT_EQ(getpixel(f, 54, 93), getpixel(sources.image[source_blue], 0, 10));
    EXPECT_EQ(getpixel(f, 53, 93), getpixel(sources.image[source_blue], 0, 11));
    // Row 19 is spread to pX = 2X - 10; row 18 shares its canvas row and
    // wins where it lands, so only its free columns are checked.
    for (int X : {0, 2, 17, 18, 19}) EXPECT_EQ(getpixel(f, 54 + 2 * X - 10, 96), getpixel(sources.image[source_blue], X, 19)) << X;
    // Nothing lies below the projection's last row.
    for (int y = 97; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(geta(getpixel(f, x, y)), 0) << x << "," << y;
}

TEST_F(Revive, FrameSeventeenIsTheUprightImageWithoutLine) {
    BITMAP* f = frame(draw_cursorrevive_frame, 17, sources.image[source_square]);
    EXPECT_TRUE(sprite_at(f, sources.image[source_blue], 54, 54));
    BITMAP* expected = frame(nullptr, 0, sources.image[source_square]);
    blit(sources.image[source_blue], expected, 0, 0, 54, 54, 20, 20);
    EXPECT_TRUE(same_image(f, expected));
}

TEST_F(Revive, BudgetsCoveringTheWholeImageLeaveNoGap) {
    // 17 x 3: every budget is a whole multiple, the passes meet exactly and
    // the line ends on the last upright pixel in the colour of the next one.
    sources.image[source_blue] = own(make_fixture(17, 3, 2));
    for (int i = 1; i < 17; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        BITMAP* f = frame(draw_cursorrevive_frame, i, sources.image[source_square]);
        const int x = (128 - 17) >> 1, y = (128 - 3) >> 1;
        const int last = 3 * i - 1;
        EXPECT_EQ(getpixel(f, x + last % 17, y + last / 17), getpixel(sources.image[source_blue], (last + 1) % 17, (last + 1) / 17));
        if (last > 0) {
            EXPECT_EQ(getpixel(f, x + (last - 1) % 17, y + (last - 1) / 17),
                      getpixel(sources.image[source_blue], (last - 1) % 17, (last - 1) / 17));
        }
    }
}

TEST_F(Revive, OneRowImageCollapsesToTheApex) {
    sources.image[source_blue] = own(make_fixture(5, 1, 2));
    BITMAP* f = frame(draw_cursorrevive_frame, 0, sources.image[source_square]);
    // Projection top row (128 + 32 + 1) >> 1 = 80, apex column 61 + 2.
    EXPECT_EQ(getpixel(f, 63, 80), getpixel(sources.image[source_blue], 0, 0));
}

TEST_F(Revive, LineFromAProjectedPixelOnColumnMinusOne) {
    // 85 x 3, frame 12: the upright copy ends on (9, 2) at (21 + 9, 62 + 2);
    // the projection's last pixel, (10, 2), lands at (21 - 22, 81): column -1.
    sources.image[source_blue] = own(make_fixture(85, 3, 4));
    BITMAP* f = frame(draw_cursorrevive_frame, 12, sources.image[source_square]);
    const int col = getpixel(sources.image[source_blue], 10, 2);
    EXPECT_EQ(getpixel(f, 30, 64), col);
    EXPECT_EQ(getpixel(f, 29, 64), getpixel(sources.image[source_blue], 8, 2));
    for (int x = 0; x <= 30; ++x) {
        bool on_line = false;
        for (int y = 64; y <= 81; ++y) on_line = on_line || getpixel(f, x, y) == col;
        EXPECT_TRUE(on_line) << "column " << x;
    }
}

// ---------------------------------------------------------------- defend, protect

struct angle_case {
    const char* cursor;
    ring_angles (*angles)(int i);
    int i;
    int a1;
    int a2;
};

// The ring's two angles in each frame of defend and of protect.
TEST(DefendProtectAngles, EachFrameHasItsAngles) {
    const angle_case cases[] = {
        {"defend", defend_angles, 0, 64, 64},       {"defend", defend_angles, 1, 46, 82},
        {"defend", defend_angles, 2, 28, 100},      {"defend", defend_angles, 3, 10, 118},
        {"defend", defend_angles, 4, -8, 136},      {"defend", defend_angles, 5, -26, 154},
        {"defend", defend_angles, 6, -44, 172},     {"defend", defend_angles, 7, -63, 191},
        {"defend", defend_angles, 8, 82, 46},       {"defend", defend_angles, 9, 100, 28},
        {"defend", defend_angles, 10, 118, 10},     {"defend", defend_angles, 11, 136, -8},
        {"defend", defend_angles, 12, 154, -26},    {"defend", defend_angles, 13, 172, -44},
        {"defend", defend_angles, 14, 191, -63},    {"protect", protect_angles, 0, 0, 64},
        {"protect", protect_angles, 1, -31, 33},    {"protect", protect_angles, 2, -63, 1},
        {"protect", protect_angles, 3, -95, -31},   {"protect", protect_angles, 4, -127, -63},
        {"protect", protect_angles, 5, -159, -95},  {"protect", protect_angles, 6, -191, -127},
        {"protect", protect_angles, 7, -223, -159},
    };
    for (const angle_case& c : cases) {
        const ring_angles a = c.angles(c.i);
        EXPECT_EQ(a.a1, c.a1) << c.cursor << " frame " << c.i;
        EXPECT_EQ(a.a2, c.a2) << c.cursor << " frame " << c.i;
    }
}

class DefendProtect : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        sources.image[source_square] = own(make_fixture(31, 26, 4));
    }

    // A pixel of the canvas in frame i: on the core of the ring (radius 17
    // about (63, 63)), or left transparent; the four points named lie
    // outside the square.
    int at(drawing_function draw, int i, point p) {
        return getpixel(frame(draw, i, sources.image[source_square]), p.first, p.second);
    }
};

const point ring_top{63, 46}, ring_left{46, 63}, ring_bottom{63, 80}, ring_right{80, 63};

// Defend grows from the top both ways round, reaching the left and right
// of the ring in frame 4; from frame 8 it opens at the top and leaves the
// sides after frame 10.
TEST_F(DefendProtect, DefendRingGrowsFromTheTopThenOpensThere) {
    const int core = makeacol(180, 180, 210, 255);
    for (int i = 1; i <= 14; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(at(draw_cursordefend_frame, i, ring_top), i <= 7 ? core : 0);
        const bool sides = i >= 4 && i <= 10;
        EXPECT_EQ(at(draw_cursordefend_frame, i, ring_left), sides ? core : 0);
        EXPECT_EQ(at(draw_cursordefend_frame, i, ring_right), sides ? core : 0);
    }
    // Black outlines one pixel outside and inside the core.
    EXPECT_EQ(at(draw_cursordefend_frame, 7, {63, 45}), makeacol(0, 0, 0, 255));
    EXPECT_EQ(at(draw_cursordefend_frame, 7, {63, 47}), makeacol(0, 0, 0, 255));
}

// Protect: a quarter ring turning clockwise, a quarter turn every two frames.
TEST_F(DefendProtect, ProtectQuarterRingTurnsClockwise) {
    const int core = makeacol(255, 50, 50, 255);
    struct quarter_case {
        int i;
        point on;   // the core there
        point off;  // transparent there
    };
    const quarter_case cases[] = {
        {1, ring_right, ring_top},    {1, ring_right, ring_bottom}, {3, ring_bottom, ring_right},
        {3, ring_bottom, ring_left},  {5, ring_left, ring_bottom},  {5, ring_left, ring_top},
        {7, ring_top, ring_left},     {7, ring_top, ring_right},
    };
    for (const quarter_case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.i));
        EXPECT_EQ(at(draw_cursorprotect_frame, c.i, c.on), core);
        EXPECT_EQ(at(draw_cursorprotect_frame, c.i, c.off), 0);
    }
}

TEST_F(DefendProtect, RingColoursOnTheCanvas) {
    // Protect frame 0 covers the quarter from right to top: straight up from
    // the centre columns lie the inner outline, the core and the outer outline.
    BITMAP* f = frame(draw_cursorprotect_frame, 0, sources.image[source_square]);
    EXPECT_EQ(getpixel(f, 63, 63 - 16), makeacol(255, 155, 0, 255));
    EXPECT_EQ(getpixel(f, 63, 63 - 17), makeacol(255, 50, 50, 255));
    EXPECT_EQ(getpixel(f, 63, 63 - 18), makeacol(255, 155, 0, 255));
    // Defend frame 3 reaches down to about 40 units either side of the top.
    BITMAP* d = frame(draw_cursordefend_frame, 3, sources.image[source_square]);
    EXPECT_EQ(getpixel(d, 63, 63 - 17), makeacol(180, 180, 210, 255));
    EXPECT_EQ(getpixel(d, 63, 63 + 17), getpixel(frame(nullptr, 0, sources.image[source_square]), 63, 63 + 17));
}

TEST_F(DefendProtect, DefendFrameFifteenIsTheSquareAlone) {
    BITMAP* f = frame(draw_cursordefend_frame, 15, sources.image[source_square]);
    EXPECT_TRUE(same_image(f, frame(nullptr, 15, sources.image[source_square])));
}

// ---------------------------------------------------------------- patrol

class Patrol : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        sources.image[source_square] = own(make_fixture(31, 26, 6));
        sources.image[source_ball6] = own(make_fixture(5, 3, 7));
        sources.image[source_ball4] = own(make_fixture(3, 4, 8));
    }
};

// The six points of the trail's circle, by the trail step k of the angle
// k pi / 4 - pi.
point circle_point(int k) {
    switch (k) {
    case 1: return {54, 54};
    case 2: return {64, 49};
    case 3: return {75, 54};
    case 5: return {75, 75};
    case 6: return {64, 80};
    default: return {54, 75};
    }
}

struct patrol_case {
    int i;
    bool left;
    std::vector<int> dots;  // trail steps of the drawn dots
};

// Frames 1, 5, 8 and 12 each skip one dot at exactly -pi, 0 or pi.
const patrol_case patrol_cases[] = {
    {0, true, {}},         {1, true, {}},      {2, true, {1}},      {3, true, {1, 2}},
    {4, false, {1, 2, 3}}, {5, false, {2, 3}}, {6, false, {3}},     {7, false, {}},
    {8, false, {}},        {9, false, {5}},    {10, false, {5, 6}}, {11, true, {5, 6, 7}},
    {12, true, {6, 7}},    {13, true, {7}},
};

// ball6 5 x 3 stands at (47 - 2, 63 - 1) on the left, (79 - 2, 63 - 1) on
// the right; ball4 3 x 4 is drawn at (x - 2, y - 3) for circle point (x, y).
TEST_F(Patrol, BigDotSideAndTrailDotsByFrame) {
    for (const patrol_case& c : patrol_cases) {
        SCOPED_TRACE("frame " + std::to_string(c.i));
        BITMAP* f = frame(draw_cursorpatrol_frame, c.i, sources.image[source_square]);
        EXPECT_EQ(find_sprite(f, sources.image[source_ball6]), only(c.left ? point{45, 62} : point{77, 62}));
        std::vector<point> expected;
        for (int k : c.dots) expected.emplace_back(circle_point(k).first - 2, circle_point(k).second - 3);
        std::sort(expected.begin(), expected.end(),
                  [](point a, point b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(find_sprite(f, sources.image[source_ball4]), expected);
    }
}

TEST_F(Patrol, SkippedDotsLeaveNoTrace) {
    sources.image[source_square] = own(make_plain(31, 26, makeacol(1, 2, 3, 255)));
    for (const patrol_case& c : patrol_cases) {
        SCOPED_TRACE("frame " + std::to_string(c.i));
        BITMAP* e = frame(nullptr, c.i, sources.image[source_square]);
        draw_sprite(e, sources.image[source_ball6], c.left ? 45 : 77, 62);
        for (int k : c.dots) draw_sprite(e, sources.image[source_ball4], circle_point(k).first - 2, circle_point(k).second - 3);
        EXPECT_TRUE(same_image(frame(draw_cursorpatrol_frame, c.i, sources.image[source_square]), e));
    }
}

// ---------------------------------------------------------------- teleport

class Teleport : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        // 21 x 16 blue beside a 31-wide square: left box at
        // ((128 - 31 - 21) >> 1) - 5 = 33, right box at ((128 + 31 - 21) >> 1) + 5 = 74,
        // both from row 56; each overlaps the square (columns 48 to 78).
        sources.image[source_square] = own(make_fixture(31, 26, 9));
        sources.image[source_blue] = own(make_fixture(21, 16, 10));
        putpixel(sources.image[source_blue], 20, 3, makeacol(9, 9, 9, 0));
        putpixel(sources.image[source_blue], 0, 12, makeacol(8, 8, 8, 0));
    }

    // What a box shows: 's' for scan colour, 'b' for blue's row, '-' for
    // the prelude's canvas, by box row.
    std::string box_rows(BITMAP* f, BITMAP* base, int x) {
        const int scan = makeacol(180, 180, 210, 255);
        std::string rows;
        for (int v = 0; v < 16; ++v) {
            bool all_scan = true, all_blue = true, all_base = true;
            for (int u = 0; u < 21; ++u) {
                const int p = getpixel(f, x + u, 56 + v);
                all_scan = all_scan && p == scan;
                all_blue = all_blue && p == getpixel(sources.image[source_blue], u, v);
                all_base = all_base && p == getpixel(base, x + u, 56 + v);
            }
            rows += all_blue ? 'b' : all_scan ? 's' : all_base ? '-' : '?';
        }
        return rows;
    }
};

std::string rows_of(int scan_from, int scan_to, int blue_from) {
    std::string r(16, '-');
    for (int v = scan_from; v <= scan_to; ++v) r[v] = 's';
    for (int v = blue_from; v < 16; ++v) r[v] = 'b';
    return r;
}

TEST_F(Teleport, BoxRowsForSixteenRows) {
    struct teleport_case {
        int i;
        std::string left;
        std::string right;
    };
    const std::string none(16, '-');
    const teleport_case cases[] = {
        {0, rows_of(0, -1, 0), none},           {10, rows_of(0, 9, 10), none},
        {16, rows_of(0, 15, 16), none},         {17, rows_of(1, 15, 16), rows_of(15, 15, 16)},
        {24, rows_of(8, 15, 16), rows_of(8, 15, 16)}, {32, none, rows_of(0, 15, 16)},
        {40, none, rows_of(0, 7, 8)},           {48, none, rows_of(0, -1, 0)},
        {49, none, rows_of(0, 0, 1)},           {95, rows_of(0, 0, 1), none},
    };
    BITMAP* base = frame(nullptr, 0, sources.image[source_square]);
    for (const teleport_case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.i));
        BITMAP* f = frame(draw_cursorteleport_frame, c.i, sources.image[source_square]);
        EXPECT_EQ(box_rows(f, base, 33), c.left);
        EXPECT_EQ(box_rows(f, base, 74), c.right);
        // Outside the two boxes the prelude's canvas is untouched.
        for (const point& d : differences(f, base)) {
            const bool in_box = d.second >= 56 && d.second < 72 &&
                                ((d.first >= 33 && d.first < 54) || (d.first >= 74 && d.first < 95));
            ASSERT_TRUE(in_box) << d.first << "," << d.second;
        }
    }
}

TEST_F(Teleport, FrameZeroCopiesTransparentPixelsOverTheSquare) {
    BITMAP* f = frame(draw_cursorteleport_frame, 0, sources.image[source_square]);
    EXPECT_EQ(getpixel(f, 33 + 20, 56 + 3), makeacol(9, 9, 9, 0));
    EXPECT_TRUE(sprite_at(f, sources.image[source_blue], 33, 56));
}

TEST_F(Teleport, StageTwoHDrawsNothing) {
    // Frame 16 has the right copy at stage 32, frame 32 the left one.
    BITMAP* base = frame(nullptr, 0, sources.image[source_square]);
    EXPECT_EQ(box_rows(frame(draw_cursorteleport_frame, 16, sources.image[source_square]), base, 74), std::string(16, '-'));
    EXPECT_EQ(box_rows(frame(draw_cursorteleport_frame, 32, sources.image[source_square]), base, 33), std::string(16, '-'));
}

TEST_F(Teleport, NinetySixFramesPlayingTheCycleBackwards) {
    int counted = 0;
    for (const set_cursor& cursor : cursor_set()) {
        if (std::string(cursor.name) != "cursorteleport") continue;
        EXPECT_EQ(frame_count(cursor, 16), 96);
        ++counted;
    }
    EXPECT_EQ(counted, 1);
    for (int i = 1; i < 48; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(same_image(frame(draw_cursorteleport_frame, i, sources.image[source_square]),
                               frame(draw_cursorteleport_frame, 96 - i, sources.image[source_square])));
    }
}

// ---------------------------------------------------------------- reclamate

class Reclamate : public PixelCursors {
protected:
    void SetUp() override {
        PixelCursors::SetUp();
        sources.image[source_square] = own(make_fixture(31, 26, 11));
    }
};

TEST_F(Reclamate, TargetsOfThreePixelsByFrame) {
    // Only (0, 0), (8, 8) and (15, 15) are visible.
    sources.image[source_blue] = own(make_clear(16, 16));
    for (int k : {0, 8, 15}) putpixel(sources.image[source_blue], k, k, makeacol(10 * k, 100, 200, 50 + k));
    const int targets[3][8] = {{47, 48, 50, 51, 52, 53, 55, 56},
                               {72, 71, 70, 69, 67, 66, 65, 64},
                               {79, 78, 77, 76, 74, 73, 72, 71}};
    const int pixel[3] = {0, 8, 15};
    BITMAP* base = frame(nullptr, 0, sources.image[source_square]);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        BITMAP* f = frame(draw_cursorreclamate_frame, i, sources.image[source_square]);
        std::vector<point> expected;
        for (int n = 0; n < 3; ++n) {
            const int t = targets[n][i];
            expected.emplace_back(t, t);
            EXPECT_EQ(getpixel(f, t, t), getpixel(sources.image[source_blue], pixel[n], pixel[n]));
        }
        std::sort(expected.begin(), expected.end(), [](point a, point b) { return a.second < b.second; });
        EXPECT_EQ(differences(f, base), expected);
    }
}

TEST_F(Reclamate, FrameSevenLandsWhereTheStillFramesDraw) {
    const point sizes[] = {{16, 16}, {17, 16}, {15, 15}, {17, 13}};
    for (const point& s : sizes) {
        SCOPED_TRACE(std::to_string(s.first) + " x " + std::to_string(s.second));
        sources.image[source_blue] = own(make_fixture(s.first, s.second, 12));
        BITMAP* seven = frame(draw_cursorreclamate_frame, 7, sources.image[source_square]);
        BITMAP* eight = frame(draw_cursorreclamate_frame, 8, sources.image[source_square]);
        EXPECT_TRUE(sprite_at(eight, sources.image[source_blue], (128 - s.first) >> 1, (128 - s.second) >> 1));
        EXPECT_TRUE(same_image(seven, eight));
        EXPECT_TRUE(same_image(eight, frame(draw_cursorreclamate_frame, 9, sources.image[source_square])));
        EXPECT_TRUE(same_image(eight, frame(draw_cursorreclamate_frame, 10, sources.image[source_square])));
    }
}

TEST_F(Reclamate, TransparentPixelsOnlyInTheStillFrames) {
    sources.image[source_blue] = own(make_fixture(16, 16, 13));
    putpixel(sources.image[source_blue], 5, 9, makeacol(40, 50, 60, 0));
    BITMAP* base = frame(nullptr, 0, sources.image[source_square]);
    const point at{56 + 5, 56 + 9};
    EXPECT_EQ(getpixel(frame(draw_cursorreclamate_frame, 7, sources.image[source_square]), at.first, at.second),
              getpixel(base, at.first, at.second));
    EXPECT_EQ(getpixel(frame(draw_cursorreclamate_frame, 8, sources.image[source_square]), at.first, at.second),
              makeacol(40, 50, 60, 0));
}

TEST_F(Reclamate, FrameZeroKeepsClearOfTheCentre) {
    sources.image[source_blue] = own(make_fixture(16, 16, 14));
    BITMAP* f = frame(draw_cursorreclamate_frame, 0, sources.image[source_square]);
    // Every target lies l + 12 from the centre before truncation, which
    // moves it by less than one pixel on each axis.
    for (const point& d : differences(f, frame(nullptr, 0, sources.image[source_square]))) {
        const double r = std::hypot(d.first + 0.5 - 64.0, d.second + 0.5 - 64.0);
        EXPECT_GT(r, 12.0 - 1.5) << d.first << "," << d.second;
    }
}

}  // namespace
