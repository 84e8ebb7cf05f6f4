/*
 * Checks the bitmap transforms and the alpha sprite drawing pixel by pixel against expected
 * positions and colours. Generated fixtures, some with transparent pixels punched in, go through a
 * transform or a drawing operation, and the result is compared with the source or with an
 * untouched copy of the background. The three drawing operations share one signature, so a single
 * loop can run plain, horizontal flip and vertical flip through the same checks. Tests share no
 * bitmaps: each builds its own and destroys them at its end.
 */
#include "generator/image_ops.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"

namespace {

using blit_op = void (*)(BITMAP*, BITMAP*, int, int);

// Sets the eight alpha bits and leaves the colour bits alone, giving the value a visible sprite
// pixel must have once drawn: alpha 1 and alpha 254 both come out as 255.
int opaque(int c) { return c | makeacol(0, 0, 0, 255); }

// The caller owns the result. create_bitmap leaves the contents undefined, so the blit has to
// cover the whole area; blit has no mask, so transparent pixels come across too.
BITMAP* copy_of(BITMAP* b) {
    BITMAP* c = create_bitmap(b->w, b->h);
    blit(b, c, 0, 0, 0, 0, b->w, b->h);
    return c;
}

// Number of pixels in which a and b (same size) differ.
int differing(BITMAP* a, BITMAP* b) {
    int n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) n += getpixel(a, x, y) != getpixel(b, x, y);
    return n;
}

// Fixture with some fully transparent pixels that still carry colour bits.
BITMAP* with_holes(int w, int h, int seed) {
    // The three holes are distinct only when w and h are both at least 2; tests that count changed
    // pixels rely on exactly three. The caller destroys the bitmap.
    BITMAP* b = make_fixture(w, h, seed);
    putpixel(b, 1, 0, makeacol(200, 100, 50, 0));
    putpixel(b, w - 1, h - 1, makeacol(10, 220, 30, 0));
    putpixel(b, 0, h - 1, makeacol(255, 255, 255, 0));
    return b;
}

TEST(ImageOpsTransform, SymetryTransposesAndReturns) {
    BITMAP* a = with_holes(5, 3, 1);
    BITMAP* t = transposed(a);
    ASSERT_EQ(t->w, 3);
    ASSERT_EQ(t->h, 5);
    // Rows of a become columns of t; transparent pixels are copied as they are.
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) EXPECT_EQ(getpixel(t, y, x), getpixel(a, x, y)) << x << "," << y;
    // The hole at (1, 0) lands at (0, 1) with its colour bits intact, so a transform that cleared
    // invisible pixels would fail here.
    EXPECT_EQ(getpixel(t, 0, 1), makeacol(200, 100, 50, 0));
    BITMAP* back = transposed(t);
    EXPECT_TRUE(same_image(back, a));
    destroy_bitmap(back);
    destroy_bitmap(t);
    destroy_bitmap(a);
}

TEST(ImageOpsTransform, SymetryCIsBothMirrorsAndReturns) {
    BITMAP* a = with_holes(5, 3, 2);
    BITMAP* r = half_turned(a);
    ASSERT_EQ(r->w, 5);
    ASSERT_EQ(r->h, 3);

    // Mirror left to right, then top to bottom, with the library's flips.
    BITMAP* h = make_clear(5, 3);
    BITMAP* hv = make_clear(5, 3);
    // These flips skip only pixels equal to the library's mask colour, not those with alpha 0, so
    // the holes' colours reach the reference image as well.
    draw_sprite_h_flip(h, a, 0, 0);
    draw_sprite_v_flip(hv, h, 0, 0);
    EXPECT_TRUE(same_image(r, hv));
    EXPECT_EQ(getpixel(r, 4, 2), getpixel(a, 0, 0));
    // The origin comes from the opposite corner, (4, 2), which with_holes made transparent.
    EXPECT_EQ(getpixel(r, 0, 0), makeacol(10, 220, 30, 0));

    BITMAP* back = half_turned(r);
    EXPECT_TRUE(same_image(back, a));
    for (BITMAP* b : {back, hv, h, r, a}) destroy_bitmap(b);
}

// A sprite pixel and the target position it must land on.
struct landmark {
    int tx, ty, sx, sy;
};

// x and y place the top-left corner of the sprite's box and may be negative. For the horizontal
// flip at (-1, -2), target (0, 0) is box column 1, row 2, so it shows sprite column 4 - 1 = 3, row
// 2.
struct placement_case {
    const char* name;
    blit_op op;
    int x, y;
    std::vector<landmark> marks;
};

// Sprite 5 x 3 on a 16 x 12 target.
const std::vector<placement_case> placement_cases = {
    {"plain", draw_alpha_sprite, 2, 3, {{2, 3, 0, 0}, {6, 3, 4, 0}, {2, 5, 0, 2}, {6, 5, 4, 2}, {3, 4, 1, 1}}},
    {"h_flip", draw_alpha_sprite_h_flip, 2, 3, {{2, 3, 4, 0}, {6, 3, 0, 0}, {2, 5, 4, 2}, {6, 5, 0, 2}, {3, 4, 3, 1}}},
    {"v_flip", draw_alpha_sprite_v_flip, 2, 3, {{2, 3, 0, 2}, {6, 3, 4, 2}, {2, 5, 0, 0}, {6, 5, 4, 0}, {3, 4, 1, 1}}},
    // Partly off the top-left corner.
    {"plain top-left", draw_alpha_sprite, -1, -2, {{0, 0, 1, 2}, {3, 0, 4, 2}}},
    {"h_flip top-left", draw_alpha_sprite_h_flip, -1, -2, {{0, 0, 3, 2}, {3, 0, 0, 2}}},
    {"v_flip top-left", draw_alpha_sprite_v_flip, -1, -2, {{0, 0, 1, 0}, {3, 0, 4, 0}}},
    // Partly off the bottom-right corner.
    {"plain bottom-right", draw_alpha_sprite, 13, 10, {{13, 10, 0, 0}, {15, 11, 2, 1}}},
    {"h_flip bottom-right", draw_alpha_sprite_h_flip, 13, 10, {{13, 10, 4, 0}, {15, 11, 2, 1}}},
    {"v_flip bottom-right", draw_alpha_sprite_v_flip, 13, 10, {{13, 10, 0, 2}, {15, 11, 2, 1}}},
};

TEST(ImageOpsAlphaBlit, PlacesMirrorsAndClips) {
    BITMAP* sprite = make_fixture(5, 3, 3);
    BITMAP* before = make_fixture(16, 12, 9);
    for (const placement_case& c : placement_cases) {
        SCOPED_TRACE(c.name);
        // A fresh background for each case keeps one placement's pixels out of the next one's
        // count.
        BITMAP* target = copy_of(before);
        c.op(target, sprite, c.x, c.y);
        for (const landmark& m : c.marks)
            EXPECT_EQ(getpixel(target, m.tx, m.ty), opaque(getpixel(sprite, m.sx, m.sy)))
                << "target " << m.tx << "," << m.ty;
        // Every pixel of the sprite's box inside the target is written opaque,
        // every pixel outside it is left alone.
        int inside = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                // The box is half-open and the loops stay on the target, so clipped parts are not
                // counted: 15 pixels when wholly inside, 4 x 1 at (-1, -2), 3 x 2 at (13, 10).
                const bool in_box = x >= c.x && x < c.x + 5 && y >= c.y && y < c.y + 3;
                if (in_box) {
                    ++inside;
                    EXPECT_EQ(geta(getpixel(target, x, y)), 255) << x << "," << y;
                } else {
                    EXPECT_EQ(getpixel(target, x, y), getpixel(before, x, y)) << x << "," << y;
                }
            }
        // Holds only if the two fixtures differ wherever the box covers them; a new seed that
        // makes a drawn pixel equal its background breaks this count.
        EXPECT_EQ(differing(target, before), inside);
        destroy_bitmap(target);
    }
    destroy_bitmap(before);
    destroy_bitmap(sprite);
}

TEST(ImageOpsAlphaBlit, PartialAlphaKeepsColourAndBecomesOpaque) {
    BITMAP* sprite = make_clear(2, 1);
    // Alpha 1 and 254 are the ends of the partial range; blending with the target would alter
    // these colours.
    putpixel(sprite, 0, 0, makeacol(12, 34, 56, 1));
    putpixel(sprite, 1, 0, makeacol(78, 90, 123, 254));
    for (blit_op op : {draw_alpha_sprite, draw_alpha_sprite_h_flip, draw_alpha_sprite_v_flip}) {
        BITMAP* target = make_clear(4, 4);
        op(target, sprite, 1, 2);
        // The sprite is one row high, so only the horizontal flip swaps its two pixels.
        const bool flipped = op == draw_alpha_sprite_h_flip;
        EXPECT_EQ(getpixel(target, flipped ? 2 : 1, 2), makeacol(12, 34, 56, 255));
        EXPECT_EQ(getpixel(target, flipped ? 1 : 2, 2), makeacol(78, 90, 123, 255));
        destroy_bitmap(target);
    }
    destroy_bitmap(sprite);
}

TEST(ImageOpsAlphaBlit, TransparentPixelsLeaveTargetWhateverTheirColour) {
    BITMAP* ghost = make_clear(4, 2);
    putpixel(ghost, 0, 0, makeacol(255, 255, 255, 0));
    // The mask colour has no alpha bits, so it must be skipped like other transparent pixels.
    putpixel(ghost, 1, 0, MASK_COLOR_32);
    putpixel(ghost, 2, 1, makeacol(1, 2, 3, 0));
    BITMAP* holes = with_holes(5, 3, 4);
    BITMAP* before = make_fixture(16, 12, 9);
    for (blit_op op : {draw_alpha_sprite, draw_alpha_sprite_h_flip, draw_alpha_sprite_v_flip}) {
        BITMAP* target = copy_of(before);
        op(target, ghost, 3, 3);
        // The same target is used again below, so the next count is right only if the ghost left
        // nothing behind.
        EXPECT_EQ(differing(target, before), 0);
        // A sprite with three transparent pixels changes all but three pixels of its box.
        op(target, holes, 6, 4);
        EXPECT_EQ(differing(target, before), 15 - 3);
        destroy_bitmap(target);
    }
    // Where the plain copy has holes the target shows through.
    BITMAP* target = copy_of(before);
    draw_alpha_sprite(target, holes, 6, 4);
    // The holes at (1, 0), (4, 2) and (0, 2), shifted by (6, 4), give the three positions checked
    // here.
    EXPECT_EQ(getpixel(target, 7, 4), getpixel(before, 7, 4));
    EXPECT_EQ(getpixel(target, 10, 6), getpixel(before, 10, 6));
    EXPECT_EQ(getpixel(target, 6, 6), getpixel(before, 6, 6));
    EXPECT_EQ(getpixel(target, 6, 4), opaque(getpixel(holes, 0, 0)));
    for (BITMAP* b : {target, before, holes, ghost}) destroy_bitmap(b);
}

TEST(ImageOpsAlphaBlit, WhollyOutsideWritesNothing) {
    BITMAP* sprite = make_fixture(5, 3, 5);
    BITMAP* before = make_fixture(16, 12, 9);
    // The first four only just miss: x = 16 is the first column past the right edge, and x = -5
    // puts the sprite's last column at -1. An off-by-one in clipping would show here.
    const int places[][2] = {{16, 0}, {-5, 0}, {0, 12}, {0, -3}, {-5, -3}, {16, 12}, {1000, -1000}};
    for (blit_op op : {draw_alpha_sprite, draw_alpha_sprite_h_flip, draw_alpha_sprite_v_flip})
        for (const auto& p : places) {
            BITMAP* target = copy_of(before);
            op(target, sprite, p[0], p[1]);
            EXPECT_EQ(differing(target, before), 0) << p[0] << "," << p[1];
            destroy_bitmap(target);
        }
    destroy_bitmap(before);
    destroy_bitmap(sprite);
}

TEST(ImageOpsAlphaBlit, FlipAlongOnePixelMatchesPlain) {
    BITMAP* column = make_fixture(1, 4, 6);
    BITMAP* row = make_fixture(4, 1, 7);
    BITMAP* plain = make_clear(8, 8);
    BITMAP* flipped = make_clear(8, 8);
    draw_alpha_sprite(plain, column, 2, 1);
    draw_alpha_sprite_h_flip(flipped, column, 2, 1);
    EXPECT_TRUE(same_image(plain, flipped));
    // Row 6 lies below the column's rows 1 to 4, so the two sprites do not overlap and the second
    // comparison covers both.
    draw_alpha_sprite(plain, row, 3, 6);
    draw_alpha_sprite_v_flip(flipped, row, 3, 6);
    EXPECT_TRUE(same_image(plain, flipped));
    // The other flip of each does mirror it.
    draw_alpha_sprite_v_flip(flipped, column, 2, 1);
    // The column is drawn over its earlier copy; its top pixel now comes from row 4 - 1 - 0 = 3.
    EXPECT_EQ(getpixel(flipped, 2, 1), opaque(getpixel(column, 0, 3)));
    for (BITMAP* b : {flipped, plain, row, column}) destroy_bitmap(b);
}

TEST(ImageOpsAlphaBlit, LaterCopyWinsWhereVisible) {
    BITMAP* first = make_fixture(4, 3, 8);
    BITMAP* second = with_holes(5, 3, 10);
    BITMAP* target = make_clear(10, 6);
    draw_alpha_sprite(target, first, 1, 1);
    draw_alpha_sprite(target, second, 2, 1);
    EXPECT_EQ(getpixel(target, 1, 1), opaque(getpixel(first, 0, 0)));
    EXPECT_EQ(getpixel(target, 2, 1), opaque(getpixel(second, 0, 0)));
    // second's transparent pixel (1, 0) lets first's pixel (2, 0) show.
    EXPECT_EQ(getpixel(target, 3, 1), opaque(getpixel(first, 2, 0)));
    // Both sprites are visible here, first with its (3, 1) and second with its (2, 1), so the
    // drawing order decides.
    EXPECT_EQ(getpixel(target, 4, 2), opaque(getpixel(second, 2, 1)));
    for (BITMAP* b : {target, second, first}) destroy_bitmap(b);
}

}  // namespace
