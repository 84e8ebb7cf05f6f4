// The seven cursors drawn from whole sprites: move, repair, attack, pickup,
// air-strike, capture and hourglass. Every source image is a fixture of its
// own size with unique pixels, so a piece drawn at the wrong place, from the
// wrong image, mirrored or with the wrong copy shows up as a pixel mismatch.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generator/animations/animations.h"
#include "generator/context.h"
#include "fixtures.h"
#include "generator/frame_pipeline.h"

namespace {

enum class flip { none, h, v };

int opaque(int c) { return c | makeacol(0, 0, 0, 255); }

// Fixture with fully transparent pixels that keep colour bits, and one pixel
// of the library's mask colour.
BITMAP* with_holes(int w, int h, int seed) {
    BITMAP* b = make_fixture(w, h, seed);
    putpixel(b, 1, 0, makeacol(200, 100, 50, 0));
    putpixel(b, w - 1, h - 1, makeacol(10, 220, 30, 0));
    putpixel(b, 0, h - 1, MASK_COLOR_32);
    return b;
}

int visible_count(BITMAP* b) {
    int n = 0;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) n += geta(getpixel(b, x, y)) != 0;
    return n;
}

// Whether the first `cols` columns of sprite (read mirrored as f says) lie on
// ctx.buf with their top-left corner at (x, y): as they are for draw_sprite
// and blit, with alpha forced to 255 for the alpha blits.
testing::AssertionResult sprite_at(BITMAP* sprite, int x, int y, flip f, bool forced, int cols = 1 << 20) {
    BITMAP* buf = ctx.buf;
    for (int Y = 0; Y < sprite->h; ++Y)
        for (int X = 0; X < std::min(sprite->w, cols); ++X) {
            if (x + X < 0 || x + X >= buf->w || y + Y < 0 || y + Y >= buf->h) continue;
            const int sx = f == flip::h ? sprite->w - 1 - X : X;
            const int sy = f == flip::v ? sprite->h - 1 - Y : Y;
            const int c = getpixel(sprite, sx, sy);
            if (geta(c) == 0) continue;
            const int want = forced ? opaque(c) : c;
            const int got = getpixel(buf, x + X, y + Y);
            if (got != want)
                return testing::AssertionFailure() << "sprite " << sprite->w << "x" << sprite->h << " at " << x << ","
                                                   << y << ": buf(" << x + X << "," << y + Y << ") is " << std::hex
                                                   << got << ", expected " << want;
        }
    return testing::AssertionSuccess();
}

testing::AssertionResult alpha_at(BITMAP* s, int x, int y, flip f = flip::none) { return sprite_at(s, x, y, f, true); }

class SpriteCursor : public canvas_test {
protected:
    BITMAP* fixture(int w, int h, int seed) { return own(make_fixture(w, h, seed)); }
    BITMAP* holes(int w, int h, int seed) { return own(with_holes(w, h, seed)); }
    void draw(void (*rule)(int), int i) {
        clear_bitmap(ctx.buf);
        rule(i);
    }

private:
    context saved_;
    std::vector<BITMAP*> owned_;
};

class MoveCursor : public SpriteCursor {};
class RepairCursor : public SpriteCursor {};
class AttackCursor : public SpriteCursor {};
class PickupCursor : public SpriteCursor {};
class AirstrikeCursor : public SpriteCursor {};
class CaptureCursor : public SpriteCursor {};
class HourglassCursor : public SpriteCursor {};
class SpriteCursorLayers : public SpriteCursor {};

// ---- move -------------------------------------------------------------------

struct move_case {
    int sh, i, d;
};

const std::vector<move_case> move_cases = {
    {32, 0, 0}, {32, 1, 1}, {32, 2, 4}, {32, 3, 7}, {32, 4, 8}, {32, 5, 7}, {32, 6, 4}, {32, 7, 1},
    {36, 0, 0}, {36, 1, 1}, {36, 2, 4}, {36, 3, 8}, {36, 4, 9}, {36, 5, 8}, {36, 6, 5}, {36, 7, 1},
};

TEST_F(MoveCursor, ArrowsPushedOutByWorkedOffsets) {
    ctx.move_arrow = fixture(7, 5, 11);
    make_move_arrow2();
    own(ctx.move_arrow2);
    ASSERT_EQ(ctx.move_arrow2->w, 5);
    ASSERT_EQ(ctx.move_arrow2->h, 7);
    for (const move_case& c : move_cases) {
        SCOPED_TRACE(testing::Message() << "square " << c.sh << " frame " << c.i);
        ctx.square = fixture(c.sh, c.sh, 12);
        draw(draw_cursormove_frame, c.i);
        const int half = c.sh / 2;
        EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 68 - 5 - half - c.d));
        EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 59 + half + c.d, flip::v));
        EXPECT_TRUE(alpha_at(ctx.move_arrow2, 68 - 5 - half - c.d, 60));
        EXPECT_TRUE(alpha_at(ctx.move_arrow2, 59 + half + c.d, 60, flip::h));
        EXPECT_EQ(visible_count(ctx.buf), 4 * 35);
    }
}

TEST_F(MoveCursor, FramesTwoAndSixDifferOnlyForSquare36) {
    ctx.move_arrow = fixture(7, 5, 11);
    ctx.move_arrow2 = fixture(5, 7, 13);
    for (int sh : {32, 36}) {
        ctx.square = fixture(sh, sh, 12);
        draw(draw_cursormove_frame, 2);
        BITMAP* two = snapshot();
        draw(draw_cursormove_frame, 6);
        EXPECT_EQ(same_image(two, ctx.buf), sh == 32) << "square " << sh;
        // For 36 the bottom arrow's first row moves from 59 + 18 + 4 to + 5.
        if (sh == 36) {
            EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 82, flip::v));
        }
    }
}

TEST_F(MoveCursor, RestingArrowsReachFourAndFivePixelsIntoSquare) {
    ctx.square = fixture(32, 32, 12);
    ctx.move_arrow = fixture(7, 5, 11);
    ctx.move_arrow2 = fixture(5, 7, 13);
    start_frame(ctx.square);
    draw_cursormove_frame(0);
    // Square box: rows and columns 48 to 79.
    const int arrow_edge = opaque(getpixel(ctx.move_arrow, 0, 4));
    EXPECT_EQ(getpixel(ctx.buf, 60, 51), arrow_edge);                           // top arrow, rows 48-51
    EXPECT_EQ(getpixel(ctx.buf, 60, 52), getpixel(ctx.square, 12, 4));
    EXPECT_EQ(getpixel(ctx.buf, 60, 75), arrow_edge);                           // bottom arrow, rows 75-79
    EXPECT_EQ(getpixel(ctx.buf, 60, 74), getpixel(ctx.square, 12, 26));
    const int side_edge = opaque(getpixel(ctx.move_arrow2, 4, 0));
    EXPECT_EQ(getpixel(ctx.buf, 51, 60), side_edge);                            // left arrow, columns 48-51
    EXPECT_EQ(getpixel(ctx.buf, 52, 60), getpixel(ctx.square, 4, 12));
    EXPECT_EQ(getpixel(ctx.buf, 75, 60), side_edge);                            // right arrow, columns 75-79
    EXPECT_EQ(getpixel(ctx.buf, 74, 60), getpixel(ctx.square, 26, 12));
}

TEST_F(MoveCursor, SideArrowsUseAmpOfSquareHeight) {
    // 31 wide, 36 high: frame 4 pushes every arrow out by 9 (the width would give 8).
    ctx.square = fixture(31, 36, 12);
    ctx.move_arrow = fixture(7, 5, 11);
    ctx.move_arrow2 = fixture(5, 7, 13);
    draw(draw_cursormove_frame, 4);
    EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 68 - 5 - 18 - 9));
    EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 59 + 18 + 9, flip::v));
    EXPECT_TRUE(alpha_at(ctx.move_arrow2, 68 - 5 - 15 - 9, 60));
    EXPECT_TRUE(alpha_at(ctx.move_arrow2, 59 + 15 + 9, 60, flip::h));
}

// ---- repair -----------------------------------------------------------------

TEST_F(RepairCursor, HalvesCloseInByWorkedOffsets) {
    ctx.broken0 = fixture(9, 5, 21);
    ctx.broken1 = fixture(7, 3, 22);
    ctx.bigblue = fixture(11, 9, 23);
    const int d_of[10] = {10, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i <= 9; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int d = d_of[i];
        draw(draw_cursorrepair_frame, i);
        // broken1 shares broken0's top row 61 (its own height would give 62),
        // and covers broken0 from its column 1 + 2d on.
        EXPECT_TRUE(alpha_at(ctx.broken1, 60 + d, 61));
        EXPECT_TRUE(sprite_at(ctx.broken0, 59 - d, 61, flip::none, true, 1 + 2 * d));
        const int overlap = std::max(0, std::min(68 - d, 67 + d) - (60 + d)) * 3;
        EXPECT_EQ(visible_count(ctx.buf), 45 + 21 - overlap);
    }
}

TEST_F(RepairCursor, WholePieceInLastTwoFrames) {
    ctx.broken0 = fixture(9, 5, 21);
    ctx.broken1 = fixture(7, 3, 22);
    ctx.bigblue = fixture(11, 9, 23);
    draw(draw_cursorrepair_frame, 10);
    EXPECT_TRUE(alpha_at(ctx.bigblue, 58, 59));
    EXPECT_EQ(visible_count(ctx.buf), 99);
    BITMAP* ten = snapshot();
    draw(draw_cursorrepair_frame, 11);
    EXPECT_TRUE(same_image(ten, ctx.buf));
}

TEST_F(RepairCursor, HalvesCentreWithDivisionWholePieceWithShift) {
    // 131 pixels: (128 - 131) / 2 is -1, (128 - 131) >> 1 is -2.
    ctx.broken0 = fixture(131, 131, 21);
    ctx.broken1 = fixture(7, 3, 22);
    ctx.bigblue = fixture(131, 131, 23);
    draw(draw_cursorrepair_frame, 9);
    EXPECT_TRUE(sprite_at(ctx.broken0, -1, -2, flip::none, true, 61));  // broken1 covers columns 60-66
    EXPECT_EQ(getpixel(ctx.buf, 0, 5), opaque(getpixel(ctx.broken0, 1, 7)));
    EXPECT_TRUE(alpha_at(ctx.broken1, 60, -2));
    draw(draw_cursorrepair_frame, 10);
    EXPECT_EQ(getpixel(ctx.buf, 0, 0), opaque(getpixel(ctx.bigblue, 2, 2)));
    EXPECT_TRUE(alpha_at(ctx.bigblue, -2, -2));
}

// ---- attack -----------------------------------------------------------------

TEST_F(AttackCursor, PiecesSpreadByWorkedTableAndAlternateSets) {
    // All placed from attack_y0 (7 x 5): reference corner (60, 61).
    ctx.attack_y0 = fixture(7, 5, 31);
    ctx.attack_y1 = fixture(5, 3, 32);
    ctx.attack_y2 = fixture(3, 6, 33);
    ctx.attack_y3 = fixture(9, 4, 34);
    ctx.attack_r0 = fixture(6, 6, 35);
    ctx.attack_r1 = fixture(4, 7, 36);
    ctx.attack_r2 = fixture(8, 3, 37);
    ctx.attack_r3 = fixture(5, 5, 38);
    const int spread[10] = {12, 12, 11, 10, 8, 8, 10, 11, 12, 12};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int s = spread[i];
        const bool even = i % 2 == 0;
        BITMAP* p0 = even ? ctx.attack_y0 : ctx.attack_r0;
        BITMAP* p1 = even ? ctx.attack_y1 : ctx.attack_r1;
        BITMAP* p2 = even ? ctx.attack_y2 : ctx.attack_r2;
        BITMAP* p3 = even ? ctx.attack_y3 : ctx.attack_r3;
        draw(draw_cursorattack_frame, i);
        EXPECT_TRUE(alpha_at(p0, 59 - s, 60 - s));
        EXPECT_TRUE(alpha_at(p1, 60 + s, 60 - s));
        EXPECT_TRUE(alpha_at(p2, 59 - s, 61 + s));
        EXPECT_TRUE(alpha_at(p3, 60 + s, 61 + s));
        EXPECT_EQ(visible_count(ctx.buf), p0->w * p0->h + p1->w * p1->h + p2->w * p2->h + p3->w * p3->h);
    }
}

// ---- pickup -----------------------------------------------------------------

TEST_F(PickupCursor, ArrowBobsAndCarriesMarkerByWorkedTable) {
    ctx.move_arrow = fixture(7, 5, 41);  // A = (128 - 5) >> 1 = 61, x = 60
    ctx.blue = fixture(5, 3, 42);        // x = 61
    const int arrow_off[24] = {-9, -9, -8, -7, -6, -4, -3, -2, -1, 1, 2, 2, 2, 2, 1, -1, -2, -3, -4, -6, -7, -8, -9, -9};
    const int marker_off[24] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 6, 4, 3, 2, 1, -1, -2, -3, -4, -4};
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        draw(draw_cursorpickup_frame, i);
        EXPECT_TRUE(alpha_at(ctx.move_arrow, 60, 61 + arrow_off[i], flip::v));
        EXPECT_TRUE(alpha_at(ctx.blue, 61, 64 + marker_off[i]));
        EXPECT_EQ(visible_count(ctx.buf), 35 + 15);
    }
}

TEST_F(PickupCursor, RestingMarkerIgnoresItsHeight) {
    ctx.move_arrow = fixture(7, 5, 41);
    ctx.blue = fixture(5, 20, 42);
    draw(draw_cursorpickup_frame, 5);
    EXPECT_TRUE(alpha_at(ctx.blue, 61, 72));
    draw(draw_cursorpickup_frame, 23);
    EXPECT_TRUE(alpha_at(ctx.blue, 61, 60));
}

// ---- air-strike -------------------------------------------------------------

TEST_F(AirstrikeCursor, BombFallsOnePixelAFrameAndAlternates) {
    ctx.bomb_y = fixture(5, 7, 51);  // centred place (61, 60)
    ctx.bomb_r = fixture(9, 4, 52);  // placed from bomb_y's size, not its own (59, 62)
    const int offset[16] = {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        BITMAP* bomb = i % 2 == 1 ? ctx.bomb_y : ctx.bomb_r;
        draw(draw_cursorairstrike_frame, i);
        EXPECT_TRUE(alpha_at(bomb, 61, 60 + offset[i]));
        EXPECT_EQ(visible_count(ctx.buf), bomb->w * bomb->h);
    }
}

// ---- capture ----------------------------------------------------------------

TEST_F(CaptureCursor, PairClosesInByWorkedOffsetsAndAlternates) {
    ctx.yellow = fixture(9, 7, 61);  // reference corner (59, 60)
    ctx.red = fixture(5, 3, 62);     // placed from yellow's size, not its own (61, 62)
    ctx.blue = fixture(7, 5, 63);
    const int o_of[9] = {13, 12, 10, 9, 7, 6, 4, 3, 1};
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int o = o_of[i];
        BITMAP* img = i % 2 == 0 ? ctx.yellow : ctx.red;
        draw(draw_cursorcapture_frame, i);
        // draw_sprite keeps every pixel's own alpha; the right copy wins.
        EXPECT_TRUE(sprite_at(img, 59 + o, 60, flip::none, false));
        EXPECT_TRUE(sprite_at(img, 59 - o, 60, flip::none, false, 2 * o));
        EXPECT_EQ(visible_count(ctx.buf), (img->w + std::min(img->w, 2 * o)) * img->h);
    }
}

TEST_F(CaptureCursor, MarkerInLastFourFrames) {
    ctx.yellow = fixture(9, 7, 61);
    ctx.red = fixture(5, 3, 62);
    ctx.blue = fixture(7, 5, 63);
    draw(draw_cursorcapture_frame, 9);
    EXPECT_TRUE(sprite_at(ctx.blue, 60, 61, flip::none, false));
    EXPECT_EQ(visible_count(ctx.buf), 35);
    BITMAP* nine = snapshot();
    for (int i = 10; i <= 12; ++i) {
        draw(draw_cursorcapture_frame, i);
        EXPECT_TRUE(same_image(nine, ctx.buf)) << "frame " << i;
    }
}

TEST_F(CaptureCursor, DrawSpriteReplacesSquareWhereAlphaBlitDoesNot) {
    ctx.square = fixture(32, 32, 64);  // box 48..79
    BITMAP* marker = holes(7, 5, 65);  // at (60, 61) for both cursors
    ctx.blue = marker;
    ctx.bigblue = marker;

    start_frame(ctx.square);
    draw_cursorcapture_frame(9);
    EXPECT_EQ(getpixel(ctx.buf, 61, 61), makeacol(200, 100, 50, 0));  // transparent pixel copied
    EXPECT_EQ(getpixel(ctx.buf, 66, 65), makeacol(10, 220, 30, 0));
    EXPECT_EQ(getpixel(ctx.buf, 60, 65), getpixel(ctx.square, 12, 17));  // mask colour skipped
    EXPECT_EQ(getpixel(ctx.buf, 60, 61), getpixel(marker, 0, 0));     // alpha kept

    start_frame(ctx.square);
    draw_cursorrepair_frame(10);
    EXPECT_EQ(getpixel(ctx.buf, 61, 61), getpixel(ctx.square, 13, 13));
    EXPECT_EQ(getpixel(ctx.buf, 66, 65), getpixel(ctx.square, 18, 17));
    EXPECT_EQ(getpixel(ctx.buf, 60, 65), getpixel(ctx.square, 12, 17));
    EXPECT_EQ(getpixel(ctx.buf, 60, 61), opaque(getpixel(marker, 0, 0)));
}

// ---- hourglass --------------------------------------------------------------

// Frames 0-4: rows of the box below `depth` and from h - depth on come from
// hourglass_rev, the rest from hourglass; nothing outside the box.
testing::AssertionResult banded(int depth) {
    BITMAP* hg = ctx.hourglass;
    BITMAP* rev = ctx.hourglass_rev;
    const int x0 = (128 - hg->w) >> 1;
    const int y0 = (128 - hg->h) >> 1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int bx = x - x0, by = y - y0;
            int want = 0;
            if (bx >= 0 && bx < hg->w && by >= 0 && by < hg->h)
                want = getpixel(by < depth || by >= hg->h - depth ? rev : hg, bx, by);
            if (getpixel(ctx.buf, x, y) != want)
                return testing::AssertionFailure() << "buf(" << x << "," << y << ")";
        }
    return testing::AssertionSuccess();
}

TEST_F(HourglassCursor, BandsDeepenByOneRowAFrame) {
    // 17 rows, and under 14 (the bands overlap in frame 4), and at most 7
    // (the middle copies nothing and the bottom band starts above the image).
    const int heights[] = {17, 11, 5, 2};
    const int depth[5] = {3, 4, 5, 6, 7};
    for (int h : heights) {
        ctx.hourglass = holes(9, h, 71);
        make_hourglass_rev();
        own(ctx.hourglass_rev);
        ctx.square = fixture(32, 32, 72);
        for (int i = 0; i <= 4; ++i) {
            draw(draw_cursorhourglass_frame, i);
            EXPECT_TRUE(banded(depth[i])) << "height " << h << " frame " << i;
        }
    }
}

TEST_F(HourglassCursor, TurnedFramesRotateTheHalfTurnedImage) {
    ctx.hourglass = fixture(9, 9, 73);  // box at (59, 59)
    make_hourglass_rev();
    BITMAP* rev = own(ctx.hourglass_rev);
    const int turn[3] = {32, 64, 96};
    for (int i = 5; i <= 7; ++i) {
        BITMAP* want = own(create_bitmap(128, 128));
        clear_bitmap(want);
        rotate_sprite(want, rev, 59, 59, itofix(turn[i - 5]));
        draw(draw_cursorhourglass_frame, i);
        EXPECT_TRUE(same_image(want, ctx.buf)) << "frame " << i;
        EXPECT_EQ(getpixel(ctx.buf, 63, 63), getpixel(rev, 4, 4)) << "frame " << i;
    }
    // A quarter turn clockwise: the bottom-left pixel goes to the top-left.
    draw(draw_cursorhourglass_frame, 6);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(getpixel(ctx.buf, 59 + 8 - y, 59 + x), getpixel(rev, x, y));
    // An eighth and three eighths: the diamond's top corner is rev's top-left
    // pixel, then its bottom-left one.
    draw(draw_cursorhourglass_frame, 5);
    EXPECT_EQ(getpixel(ctx.buf, 63, 57), getpixel(rev, 0, 0));
    draw(draw_cursorhourglass_frame, 7);
    EXPECT_EQ(getpixel(ctx.buf, 63, 57), getpixel(rev, 0, 8));
}

// Wider or taller than the canvas, the hourglass box starts left of or above
// it. The turned frames hold what a rotation at a position inside a larger
// canvas gives, moved back by the same whole number of pixels.
TEST_F(HourglassCursor, TurnedFramesOfAnImageLargerThanTheCanvas) {
    const int sizes[][2] = {{129, 16}, {17, 131}, {141, 133}};
    const int turn[3] = {32, 64, 96};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        ctx.hourglass = fixture(w, h, 74);
        make_hourglass_rev();
        BITMAP* rev = own(ctx.hourglass_rev);
        const int margin = 256;
        BITMAP* big = own(create_bitmap(128 + 2 * margin, 128 + 2 * margin));
        BITMAP* want = own(create_bitmap(128, 128));
        for (int i = 5; i <= 7; ++i) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " frame " << i);
            clear_bitmap(big);
            rotate_sprite(big, rev, margin + ((128 - w) >> 1), margin + ((128 - h) >> 1), itofix(turn[i - 5]));
            blit(big, want, margin, margin, 0, 0, 128, 128);
            draw(draw_cursorhourglass_frame, i);
            EXPECT_TRUE(same_image(want, ctx.buf));
            // Of odd sizes, the pixel at the pivot stays where it was.
            if (w % 2 && h % 2) {
                EXPECT_EQ(getpixel(ctx.buf, ((128 - w) >> 1) + w / 2, ((128 - h) >> 1) + h / 2), getpixel(rev, w / 2, h / 2));
            }
        }
    }
}

// ---- layers: alpha blits versus draw_sprite and blit ------------------------

struct rule_case {
    const char* name;
    void (*rule)(int);
    int frames;
    bool alpha_blits;
};

const rule_case rule_cases[] = {
    {"move", draw_cursormove_frame, 8, true},       {"repair", draw_cursorrepair_frame, 12, true},
    {"attack", draw_cursorattack_frame, 10, true},  {"pickup", draw_cursorpickup_frame, 24, true},
    {"airstrike", draw_cursorairstrike_frame, 16, true}, {"capture", draw_cursorcapture_frame, 13, false},
    {"hourglass", draw_cursorhourglass_frame, 5, false},
};

TEST_F(SpriteCursorLayers, OnlyAlphaBlitsKeepTheCanvasOpaque) {
    // Every image has transparent pixels with colour bits; the canvas starts opaque.
    int seed = 80;
    for (BITMAP* context::*img : {&context::square, &context::move_arrow, &context::move_arrow2, &context::broken0,
                                  &context::broken1, &context::bigblue, &context::attack_y0, &context::attack_y1,
                                  &context::attack_y2, &context::attack_y3, &context::attack_r0, &context::attack_r1,
                                  &context::attack_r2, &context::attack_r3, &context::blue, &context::bomb_y,
                                  &context::bomb_r, &context::yellow, &context::red, &context::hourglass}) {
        ctx.*img = holes(5 + seed % 7, 4 + seed % 5, seed);
        ++seed;
    }
    make_hourglass_rev();
    own(ctx.hourglass_rev);
    const int background = makeacol(1, 2, 3, 255);
    for (const rule_case& c : rule_cases)
        for (int i = 0; i < c.frames; ++i) {
            clear_to_color(ctx.buf, background);
            c.rule(i);
            int not_opaque = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) not_opaque += geta(getpixel(ctx.buf, x, y)) != 255;
            if (c.alpha_blits)
                EXPECT_EQ(not_opaque, 0) << c.name << " frame " << i;
            else
                EXPECT_GT(not_opaque, 0) << c.name << " frame " << i;
        }
}

}  // namespace
