// The seven cursors drawn from whole sprites: move, repair, attack, pickup,
// air-strike, capture and hourglass. Every source image is a fixture of its
// own size with unique pixels, so a piece drawn at the wrong place, from the
// wrong image, mirrored or with the wrong copy shows up as a pixel mismatch.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generator/animations/animations.h"
#include "fixtures.h"
#include "generator/frame_pipeline.h"
#include "generator/image_ops.h"

namespace {

// Draws single frames of seven cursors on a 128 x 128 canvas and compares the pixels with places
// worked out by hand. draw clears the canvas and calls one drawing function; sprite_at then checks
// a piece at its place, and visible_count finds stray or missing pixels. Canvas and sources are
// shared by a test and the rule it calls, so the images and their transposed or half-turned copies
// must be set before drawing. Tests that need something beneath the pieces prepare the canvas
// themselves, because draw would wipe it.
enum class flip { none, h, v };

// Sets the alpha bits and leaves the colour bits alone, which is the pixel an alpha blit is
// expected to leave on the canvas.
int opaque(int c) { return c | makeacol(0, 0, 0, 255); }

// Fixture with fully transparent pixels that keep colour bits, and one pixel
// of the library's mask colour.
BITMAP* with_holes(int w, int h, int seed) {
    // From 2 x 2 pixels up the three special places are distinct; in a smaller image a later
    // putpixel could overwrite an earlier one.
    BITMAP* b = make_fixture(w, h, seed);
    putpixel(b, 1, 0, makeacol(200, 100, 50, 0));
    putpixel(b, w - 1, h - 1, makeacol(10, 220, 30, 0));
    // draw_sprite skips this colour but copies other pixels of alpha 0, so the two sorts of hole
    // tell draw_sprite, blit and an alpha blit apart.
    putpixel(b, 0, h - 1, MASK_COLOR_32);
    return b;
}

// On a cleared canvas the count should equal the areas of the pieces less their overlaps. It
// catches an extra piece or a stray pixel, which sprite_at cannot see because it looks only where
// the sprite should lie.
int visible_count(BITMAP* b) {
    int n = 0;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) n += geta(getpixel(b, x, y)) != 0;
    return n;
}

// Whether the first `cols` columns of sprite (read mirrored as f says) lie on
// buf with their top-left corner at (x, y): as they are for draw_sprite
// and blit, with alpha forced to 255 for the alpha blits.
testing::AssertionResult sprite_at(BITMAP* buf, BITMAP* sprite, int x, int y, flip f, bool forced,
                                   int cols = 1 << 20) {
    // cols limits the columns as they lie on the canvas, before mirroring; it is used where a
    // later piece covers the rest. The default of 1 << 20 is wider than any sprite here.
    for (int Y = 0; Y < sprite->h; ++Y)
        for (int X = 0; X < std::min(sprite->w, cols); ++X) {
            // Parts beyond the canvas edge are skipped, so a sprite lying wholly outside would
            // pass; the visible count has to cover that.
            if (x + X < 0 || x + X >= buf->w || y + Y < 0 || y + Y >= buf->h) continue;
            // Mirroring is done on the reading side: for a sprite 5 wide, flip::h compares canvas
            // column 0 with sprite column 4.
            const int sx = f == flip::h ? sprite->w - 1 - X : X;
            const int sy = f == flip::v ? sprite->h - 1 - Y : Y;
            const int c = getpixel(sprite, sx, sy);
            // Fully transparent sprite pixels are not compared, since the expected canvas pixel
            // depends on the kind of copy.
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

testing::AssertionResult alpha_at(BITMAP* buf, BITMAP* s, int x, int y, flip f = flip::none) {
    return sprite_at(buf, s, x, y, f, true);
}

class SpriteCursor : public canvas_test {
protected:
    BITMAP* fixture(int w, int h, int seed) { return own(make_fixture(w, h, seed)); }
    BITMAP* holes(int w, int h, int seed) { return own(with_holes(w, h, seed)); }
    void draw(drawing_function rule, int i) {
        // Clearing sets all pixels to 0, so whatever has alpha afterwards was drawn by this one
        // call of the rule.
        clear_bitmap(canvas);
        rule(canvas, sources, i);
    }
};

// The empty classes give the tests of each cursor a suite name of their own, so one cursor can be
// run with a filter such as MoveCursor.*.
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
    // sh is the side of the square, i the frame, and d how many pixels the arrows are pushed out
    // from their resting place.
    int sh, i, d;
};

// The push peaks in frame 4 at a quarter of the side: 8 for 32 and 9 for 36. Half of 9 is 4.5,
// which becomes 4 in frame 2 and 5 in frame 6, so the second row is not symmetric.
const std::vector<move_case> move_cases = {
    {32, 0, 0}, {32, 1, 1}, {32, 2, 4}, {32, 3, 7}, {32, 4, 8}, {32, 5, 7}, {32, 6, 4}, {32, 7, 1},
    {36, 0, 0}, {36, 1, 1}, {36, 2, 4}, {36, 3, 8}, {36, 4, 9}, {36, 5, 8}, {36, 6, 5}, {36, 7, 1},
};

TEST_F(MoveCursor, ArrowsPushedOutByWorkedOffsets) {
    sources.image[source_move_arrow] = fixture(7, 5, 11);
    // The side arrows come from a copy with rows and columns swapped, made here by hand because
    // the rule reads it ready-made from sources.
    sources.move_arrow_transposed = transposed(sources.image[source_move_arrow]);
    own(sources.move_arrow_transposed);
    ASSERT_EQ(sources.move_arrow_transposed->w, 5);
    ASSERT_EQ(sources.move_arrow_transposed->h, 7);
    for (const move_case& c : move_cases) {
        SCOPED_TRACE(testing::Message() << "square " << c.sh << " frame " << c.i);
        // The rule takes only measurements from the square and does not draw it, as the visible
        // count below shows.
        sources.image[source_square] = fixture(c.sh, c.sh, 12);
        draw(draw_cursormove_frame, c.i);
        const int half = c.sh / 2;
        // For side 32 and d = 0 the top arrow starts at row 68 - 5 - 16 = 47 and ends at row 51.
        // Across, 7 pixels centred in 128 start at column (128 - 7) >> 1 = 60.
        EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 68 - 5 - half - c.d));
        EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 59 + half + c.d, flip::v));
        EXPECT_TRUE(alpha_at(canvas, sources.move_arrow_transposed, 68 - 5 - half - c.d, 60));
        EXPECT_TRUE(alpha_at(canvas, sources.move_arrow_transposed, 59 + half + c.d, 60, flip::h));
        // Four arrows of 7 x 5 pixels that do not overlap make 140 visible pixels.
        EXPECT_EQ(visible_count(canvas), 4 * 35);
    }
}

TEST_F(MoveCursor, FramesTwoAndSixDifferOnlyForSquare36) {
    sources.image[source_move_arrow] = fixture(7, 5, 11);
    sources.move_arrow_transposed = fixture(5, 7, 13);
    for (int sh : {32, 36}) {
        sources.image[source_square] = fixture(sh, sh, 12);
        draw(draw_cursormove_frame, 2);
        // The copy has to be taken before the next draw, which clears the canvas.
        BITMAP* two = snapshot();
        draw(draw_cursormove_frame, 6);
        // The images must be equal for 32 and different for 36, so one line checks both
        // directions.
        EXPECT_EQ(same_image(two, canvas), sh == 32) << "square " << sh;
        // For 36 the bottom arrow's first row moves from 59 + 18 + 4 to + 5.
        if (sh == 36) {
            EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 82, flip::v));
        }
    }
}

TEST_F(MoveCursor, RestingArrowsReachFourAndFivePixelsIntoSquare) {
    sources.image[source_square] = fixture(32, 32, 12);
    sources.image[source_move_arrow] = fixture(7, 5, 11);
    sources.move_arrow_transposed = fixture(5, 7, 13);
    // The square goes on first and the rule is called directly, because this test looks at where
    // arrows and square meet.
    start_frame(canvas, sources.image[source_square]);
    draw_cursormove_frame(canvas, sources, 0);
    // Square box: rows and columns 48 to 79.
    const int arrow_edge = opaque(getpixel(sources.image[source_move_arrow], 0, 4));
    // The top arrow covers rows 47 to 51, so four of its rows lie in the square's box. Row 51
    // shows the arrow's last row, and row 52 is the square's own row 52 - 48 = 4.
    EXPECT_EQ(getpixel(canvas, 60, 51), arrow_edge);                           // top arrow, rows 48-51
    EXPECT_EQ(getpixel(canvas, 60, 52), getpixel(sources.image[source_square], 12, 4));
    // The bottom arrow is upside down, so its first canvas row, 75, shows the same last sprite row
    // as the top arrow's row 51. Its five rows all lie inside the box.
    EXPECT_EQ(getpixel(canvas, 60, 75), arrow_edge);                           // bottom arrow, rows 75-79
    EXPECT_EQ(getpixel(canvas, 60, 74), getpixel(sources.image[source_square], 12, 26));
    const int side_edge = opaque(getpixel(sources.move_arrow_transposed, 4, 0));
    EXPECT_EQ(getpixel(canvas, 51, 60), side_edge);                            // left arrow, columns 48-51
    EXPECT_EQ(getpixel(canvas, 52, 60), getpixel(sources.image[source_square], 4, 12));
    EXPECT_EQ(getpixel(canvas, 75, 60), side_edge);                            // right arrow, columns 75-79
    EXPECT_EQ(getpixel(canvas, 74, 60), getpixel(sources.image[source_square], 26, 12));
}

TEST_F(MoveCursor, SideArrowsUseAmpOfSquareHeight) {
    // 31 wide, 36 high: frame 4 pushes every arrow out by 9 (the width would give 8).
    sources.image[source_square] = fixture(31, 36, 12);
    sources.image[source_move_arrow] = fixture(7, 5, 11);
    sources.move_arrow_transposed = fixture(5, 7, 13);
    draw(draw_cursormove_frame, 4);
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 68 - 5 - 18 - 9));
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 59 + 18 + 9, flip::v));
    // The distance from the centre still comes from the width, 31 / 2 = 15, while the push of 9
    // comes from the height: the left arrow starts at column 68 - 5 - 15 - 9 = 39.
    EXPECT_TRUE(alpha_at(canvas, sources.move_arrow_transposed, 68 - 5 - 15 - 9, 60));
    EXPECT_TRUE(alpha_at(canvas, sources.move_arrow_transposed, 59 + 15 + 9, 60, flip::h));
}

// ---- repair -----------------------------------------------------------------

TEST_F(RepairCursor, HalvesCloseInByWorkedOffsets) {
    sources.image[source_broken0] = fixture(9, 5, 21);
    sources.image[source_broken1] = fixture(7, 3, 22);
    sources.image[source_bigblue] = fixture(11, 9, 23);
    // The distance drops by 2 after the first frame and by 1 after that, reaching 0 in frame 9.
    const int d_of[10] = {10, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i <= 9; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int d = d_of[i];
        draw(draw_cursorrepair_frame, i);
        // broken1 shares broken0's top row 61 (its own height would give 62),
        // and covers broken0 from its column 1 + 2d on.
        EXPECT_TRUE(alpha_at(canvas, sources.image[source_broken1], 60 + d, 61));
        EXPECT_TRUE(sprite_at(canvas, sources.image[source_broken0], 59 - d, 61, flip::none, true, 1 + 2 * d));
        // broken0 ends before column 68 - d and broken1 spans 60 + d up to 67 + d. For d = 3 they
        // share columns 63 and 64 over broken1's 3 rows, so 45 + 21 - 6 = 60 pixels are visible;
        // from d = 4 on they do not meet.
        const int overlap = std::max(0, std::min(68 - d, 67 + d) - (60 + d)) * 3;
        EXPECT_EQ(visible_count(canvas), 45 + 21 - overlap);
    }
}

TEST_F(RepairCursor, WholePieceInLastTwoFrames) {
    sources.image[source_broken0] = fixture(9, 5, 21);
    sources.image[source_broken1] = fixture(7, 3, 22);
    sources.image[source_bigblue] = fixture(11, 9, 23);
    // The 11 x 9 piece is centred at ((128 - 11) >> 1, (128 - 9) >> 1) = (58, 59) and shows 99
    // pixels, with nothing left of the halves.
    draw(draw_cursorrepair_frame, 10);
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_bigblue], 58, 59));
    EXPECT_EQ(visible_count(canvas), 99);
    BITMAP* ten = snapshot();
    draw(draw_cursorrepair_frame, 11);
    EXPECT_TRUE(same_image(ten, canvas));
}

TEST_F(RepairCursor, HalvesCentreWithDivisionWholePieceWithShift) {
    // 131 pixels: (128 - 131) / 2 is -1, (128 - 131) >> 1 is -2.
    sources.image[source_broken0] = fixture(131, 131, 21);
    // Division and shift agree while the image fits the canvas: 119 / 2 and 119 >> 1 are both 59.
    // They part for a negative odd difference, which is why the fixtures are larger than the
    // canvas.
    sources.image[source_broken1] = fixture(7, 3, 22);
    sources.image[source_bigblue] = fixture(131, 131, 23);
    draw(draw_cursorrepair_frame, 9);
    EXPECT_TRUE(sprite_at(canvas, sources.image[source_broken0], -1, -2, flip::none, true, 61));  // broken1 covers columns 60-66
    // With the corner at (-1, -2), canvas pixel (0, 5) shows sprite pixel (1, 7).
    EXPECT_EQ(getpixel(canvas, 0, 5), opaque(getpixel(sources.image[source_broken0], 1, 7)));
    // broken1 takes its row from broken0, so of its 3 rows only the last one is on the canvas.
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_broken1], 60, -2));
    draw(draw_cursorrepair_frame, 10);
    // The whole piece is shifted by 2 both ways, so canvas pixel (0, 0) shows sprite pixel (2, 2).
    // Centring its column by division would show (1, 2).
    EXPECT_EQ(getpixel(canvas, 0, 0), opaque(getpixel(sources.image[source_bigblue], 2, 2)));
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_bigblue], -2, -2));
}

// ---- attack -----------------------------------------------------------------

TEST_F(AttackCursor, PiecesSpreadByWorkedTableAndAlternateSets) {
    // All placed from attack_y0 (7 x 5): reference corner (60, 61).
    sources.image[source_attack_y0] = fixture(7, 5, 31);
    // The pieces all differ in size, so one that was placed from its own size would miss its
    // expected corner.
    sources.image[source_attack_y1] = fixture(5, 3, 32);
    sources.image[source_attack_y2] = fixture(3, 6, 33);
    sources.image[source_attack_y3] = fixture(9, 4, 34);
    sources.image[source_attack_r0] = fixture(6, 6, 35);
    sources.image[source_attack_r1] = fixture(4, 7, 36);
    sources.image[source_attack_r2] = fixture(8, 3, 37);
    sources.image[source_attack_r3] = fixture(5, 5, 38);
    // The pieces close in from 12 to 8 and open again, and the row reads the same backwards.
    const int spread[10] = {12, 12, 11, 10, 8, 8, 10, 11, 12, 12};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int s = spread[i];
        const bool even = i % 2 == 0;
        BITMAP* p0 = even ? sources.image[source_attack_y0] : sources.image[source_attack_r0];
        BITMAP* p1 = even ? sources.image[source_attack_y1] : sources.image[source_attack_r1];
        BITMAP* p2 = even ? sources.image[source_attack_y2] : sources.image[source_attack_r2];
        BITMAP* p3 = even ? sources.image[source_attack_y3] : sources.image[source_attack_r3];
        draw(draw_cursorattack_frame, i);
        // The left and upper pieces sit one pixel further out than the others: from the corner
        // (60, 61) the first moves by -1 - s each way, the last by +s.
        EXPECT_TRUE(alpha_at(canvas, p0, 59 - s, 60 - s));
        EXPECT_TRUE(alpha_at(canvas, p1, 60 + s, 60 - s));
        EXPECT_TRUE(alpha_at(canvas, p2, 59 - s, 61 + s));
        EXPECT_TRUE(alpha_at(canvas, p3, 60 + s, 61 + s));
        // Even at the smallest spread of 8 the pieces stay apart, so the areas simply add up.
        EXPECT_EQ(visible_count(canvas), p0->w * p0->h + p1->w * p1->h + p2->w * p2->h + p3->w * p3->h);
    }
}

// ---- pickup -----------------------------------------------------------------

TEST_F(PickupCursor, ArrowBobsAndCarriesMarkerByWorkedTable) {
    sources.image[source_move_arrow] = fixture(7, 5, 41);  // A = (128 - 5) >> 1 = 61, x = 60
    sources.image[source_blue] = fixture(5, 3, 42);        // x = 61
    // Offsets are from the centred row 61. The arrow sinks from 9 above to 2 below, stays there
    // for four frames, and climbs back to 9 above.
    const int arrow_off[24] = {-9, -9, -8, -7, -6, -4, -3, -2, -1, 1, 2, 2, 2, 2, 1, -1, -2, -3, -4, -6, -7, -8, -9, -9};
    // The marker rests at 64 + 8 = 72 up to frame 13. From frame 14 on its offset is the arrow's
    // plus 5, as in 1 and 6 or -9 and -4, so it rises three rows below the arrow's lower edge.
    const int marker_off[24] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 6, 4, 3, 2, 1, -1, -2, -3, -4, -4};
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        draw(draw_cursorpickup_frame, i);
        EXPECT_TRUE(alpha_at(canvas, sources.image[source_move_arrow], 60, 61 + arrow_off[i], flip::v));
        EXPECT_TRUE(alpha_at(canvas, sources.image[source_blue], 61, 64 + marker_off[i]));
        // Arrow and marker do not overlap in any frame, so their areas of 35 and 15 pixels add up.
        EXPECT_EQ(visible_count(canvas), 35 + 15);
    }
}

TEST_F(PickupCursor, RestingMarkerIgnoresItsHeight) {
    sources.image[source_move_arrow] = fixture(7, 5, 41);
    // Centring a marker 20 rows high would move it up to row 54 before the offset. The expected
    // rows 72 and 60 are those of the 3-row marker.
    sources.image[source_blue] = fixture(5, 20, 42);
    draw(draw_cursorpickup_frame, 5);
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_blue], 61, 72));
    draw(draw_cursorpickup_frame, 23);
    EXPECT_TRUE(alpha_at(canvas, sources.image[source_blue], 61, 60));
}

// ---- air-strike -------------------------------------------------------------

TEST_F(AirstrikeCursor, BombFallsOnePixelAFrameAndAlternates) {
    sources.image[source_bomb_yellow] = fixture(5, 7, 51);  // centred place (61, 60)
    sources.image[source_bomb_red] = fixture(9, 4, 52);  // placed from bomb_y's size, not its own (59, 62)
    const int offset[16] = {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        // Odd frames show the yellow bomb and even frames the red one, so the sequence starts with
        // red at row 60 - 10 = 50.
        BITMAP* bomb = i % 2 == 1 ? sources.image[source_bomb_yellow] : sources.image[source_bomb_red];
        draw(draw_cursorairstrike_frame, i);
        // Both bombs are expected at column 61. If the red one were centred by its own size of 9 x
        // 4 it would jump to column 59 in every second frame.
        EXPECT_TRUE(alpha_at(canvas, bomb, 61, 60 + offset[i]));
        EXPECT_EQ(visible_count(canvas), bomb->w * bomb->h);
    }
}

// ---- capture ----------------------------------------------------------------

TEST_F(CaptureCursor, PairClosesInByWorkedOffsetsAndAlternates) {
    sources.image[source_yellow] = fixture(9, 7, 61);  // reference corner (59, 60)
    sources.image[source_red] = fixture(5, 3, 62);     // placed from yellow's size, not its own (61, 62)
    sources.image[source_blue] = fixture(7, 5, 63);
    // The two copies lie o pixels left and right of the reference corner, so they are 2 * o apart
    // and still 2 apart in frame 8.
    const int o_of[9] = {13, 12, 10, 9, 7, 6, 4, 3, 1};
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const int o = o_of[i];
        BITMAP* img = i % 2 == 0 ? sources.image[source_yellow] : sources.image[source_red];
        draw(draw_cursorcapture_frame, i);
        // draw_sprite keeps every pixel's own alpha; the right copy wins.
        EXPECT_TRUE(sprite_at(canvas, img, 59 + o, 60, flip::none, false));
        // The right copy covers the left one from column 2 * o on, so just the columns before that
        // are compared.
        EXPECT_TRUE(sprite_at(canvas, img, 59 - o, 60, flip::none, false, 2 * o));
        // Frame 8 has the yellow image with o = 1: (9 + 2) * 7 = 77 pixels. In frame 7 the red
        // image with o = 3 is narrower than the gap, so both copies count in full: (5 + 5) * 3 =
        // 30.
        EXPECT_EQ(visible_count(canvas), (img->w + std::min(img->w, 2 * o)) * img->h);
    }
}

TEST_F(CaptureCursor, MarkerInLastFourFrames) {
    sources.image[source_yellow] = fixture(9, 7, 61);
    sources.image[source_red] = fixture(5, 3, 62);
    sources.image[source_blue] = fixture(7, 5, 63);
    draw(draw_cursorcapture_frame, 9);
    EXPECT_TRUE(sprite_at(canvas, sources.image[source_blue], 60, 61, flip::none, false));
    EXPECT_EQ(visible_count(canvas), 35);
    BITMAP* nine = snapshot();
    // Frame 9 is the reference, and the three frames after it must repeat it exactly.
    for (int i = 10; i <= 12; ++i) {
        draw(draw_cursorcapture_frame, i);
        EXPECT_TRUE(same_image(nine, canvas)) << "frame " << i;
    }
}

TEST_F(CaptureCursor, DrawSpriteReplacesSquareWhereAlphaBlitDoesNot) {
    sources.image[source_square] = fixture(32, 32, 64);  // box 48..79
    BITMAP* marker = holes(7, 5, 65);  // at (60, 61) for both cursors
    sources.image[source_blue] = marker;
    // The same marker serves both cursors, so differences on the canvas come from the kind of copy
    // and not from the picture.
    sources.image[source_bigblue] = marker;

    start_frame(canvas, sources.image[source_square]);
    draw_cursorcapture_frame(canvas, sources, 9);
    // Marker pixel (1, 0) lands on (61, 61). draw_sprite copies it with its alpha of 0, which
    // punches a hole into the square.
    EXPECT_EQ(getpixel(canvas, 61, 61), makeacol(200, 100, 50, 0));  // transparent pixel copied
    EXPECT_EQ(getpixel(canvas, 66, 65), makeacol(10, 220, 30, 0));
    EXPECT_EQ(getpixel(canvas, 60, 65), getpixel(sources.image[source_square], 12, 17));  // mask colour skipped
    EXPECT_EQ(getpixel(canvas, 60, 61), getpixel(marker, 0, 0));     // alpha kept

    // Starting the frame again restores the square that the first cursor has overwritten.
    start_frame(canvas, sources.image[source_square]);
    draw_cursorrepair_frame(canvas, sources, 10);
    // The alpha blit leaves the square showing through: canvas (61, 61) less the box corner 48 is
    // square pixel (13, 13).
    EXPECT_EQ(getpixel(canvas, 61, 61), getpixel(sources.image[source_square], 13, 13));
    EXPECT_EQ(getpixel(canvas, 66, 65), getpixel(sources.image[source_square], 18, 17));
    EXPECT_EQ(getpixel(canvas, 60, 65), getpixel(sources.image[source_square], 12, 17));
    EXPECT_EQ(getpixel(canvas, 60, 61), opaque(getpixel(marker, 0, 0)));
}

// ---- hourglass --------------------------------------------------------------

// Frames 0-4: rows of the box below `depth` and from h - depth on come from
// hourglass_rev, the rest from hourglass; nothing outside the box.
testing::AssertionResult banded(BITMAP* canvas, const source_images& sources, int depth) {
    // Depth may exceed half the height or the whole height. Both band tests are simple
    // comparisons, so with 11 rows and depth 7 every row comes from the turned image, and with 17
    // rows only rows 7 to 9 come from the upright one.
    BITMAP* hg = sources.image[source_hourglass];
    BITMAP* rev = sources.hourglass_half_turned;
    const int x0 = (128 - hg->w) >> 1;
    const int y0 = (128 - hg->h) >> 1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int bx = x - x0, by = y - y0;
            int want = 0;
            if (bx >= 0 && bx < hg->w && by >= 0 && by < hg->h)
                want = getpixel(by < depth || by >= hg->h - depth ? rev : hg, bx, by);
            // Pixels are compared bit for bit, holes and mask colour included, so a copy that
            // skips either of them fails here.
            if (getpixel(canvas, x, y) != want)
                return testing::AssertionFailure() << "buf(" << x << "," << y << ")";
        }
    return testing::AssertionSuccess();
}

TEST_F(HourglassCursor, BandsDeepenByOneRowAFrame) {
    // 17 rows, and under 14 (the bands overlap in frame 4), and at most 7
    // (the middle copies nothing and the bottom band starts above the image).
    const int heights[] = {17, 11, 5, 2};
    // The depth is the frame number plus 3. With 5 rows the bands already overlap in frame 0,
    // where 5 - 2 * 3 = -1 rows are left for the middle.
    const int depth[5] = {3, 4, 5, 6, 7};
    for (int h : heights) {
        // Images with holes are used because the bands have to be copied as they are, transparent
        // pixels too.
        sources.image[source_hourglass] = holes(9, h, 71);
        sources.hourglass_half_turned = half_turned(sources.image[source_hourglass]);
        own(sources.hourglass_half_turned);
        sources.image[source_square] = fixture(32, 32, 72);
        for (int i = 0; i <= 4; ++i) {
            draw(draw_cursorhourglass_frame, i);
            EXPECT_TRUE(banded(canvas, sources, depth[i])) << "height " << h << " frame " << i;
        }
    }
}

TEST_F(HourglassCursor, TurnedFramesRotateTheHalfTurnedImage) {
    sources.image[source_hourglass] = fixture(9, 9, 73);  // box at (59, 59)
    sources.hourglass_half_turned = half_turned(sources.image[source_hourglass]);
    BITMAP* rev = own(sources.hourglass_half_turned);
    // rotate_sprite takes fixed-point angles with 256 units to a full circle, so these are 45, 90
    // and 135 degrees clockwise.
    const int turn[3] = {32, 64, 96};
    for (int i = 5; i <= 7; ++i) {
        BITMAP* want = own(create_bitmap(128, 128));
        // create_bitmap leaves the pixels undefined and rotate_sprite writes only where the sprite
        // lands, so the rest has to be cleared first.
        clear_bitmap(want);
        rotate_sprite(want, rev, 59, 59, itofix(turn[i - 5]));
        draw(draw_cursorhourglass_frame, i);
        EXPECT_TRUE(same_image(want, canvas)) << "frame " << i;
        // Pixel (4, 4) of the 9 x 9 image is the pivot, at 59 + 4 = 63 both ways, and does not
        // move in any of the turns.
        EXPECT_EQ(getpixel(canvas, 63, 63), getpixel(rev, 4, 4)) << "frame " << i;
    }
    // A quarter turn clockwise: the bottom-left pixel goes to the top-left.
    draw(draw_cursorhourglass_frame, 6);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(getpixel(canvas, 59 + 8 - y, 59 + x), getpixel(rev, x, y));
    // An eighth and three eighths: the diamond's top corner is rev's top-left
    // pixel, then its bottom-left one.
    draw(draw_cursorhourglass_frame, 5);
    // The corner is 4 * 1.414 = 5.7 pixels from the pivot, so the tip of the diamond reaches up
    // from row 63 to row 57.
    EXPECT_EQ(getpixel(canvas, 63, 57), getpixel(rev, 0, 0));
    draw(draw_cursorhourglass_frame, 7);
    EXPECT_EQ(getpixel(canvas, 63, 57), getpixel(rev, 0, 8));
}

// Wider or taller than the canvas, the hourglass box starts left of or above
// it. The turned frames hold what a rotation at a position inside a larger
// canvas gives, moved back by the same whole number of pixels.
TEST_F(HourglassCursor, TurnedFramesOfAnImageLargerThanTheCanvas) {
    // These cover too wide, too tall, and both. The box corners are negative in those directions:
    // -1 for 129, -2 for 131, -7 for 141 and -3 for 133.
    const int sizes[][2] = {{129, 16}, {17, 131}, {141, 133}};
    const int turn[3] = {32, 64, 96};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        sources.image[source_hourglass] = fixture(w, h, 74);
        sources.hourglass_half_turned = half_turned(sources.image[source_hourglass]);
        BITMAP* rev = own(sources.hourglass_half_turned);
        // The margin keeps the positions positive in the 640 x 640 bitmap: the widest image starts
        // at 256 - 7 = 249. The half diagonal of 141 x 133 is about 97 pixels, so the turned image
        // also stays clear of the edges.
        const int margin = 256;
        BITMAP* big = own(create_bitmap(128 + 2 * margin, 128 + 2 * margin));
        BITMAP* want = own(create_bitmap(128, 128));
        for (int i = 5; i <= 7; ++i) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " frame " << i);
            clear_bitmap(big);
            rotate_sprite(big, rev, margin + ((128 - w) >> 1), margin + ((128 - h) >> 1), itofix(turn[i - 5]));
            // Cutting out the middle 128 x 128 pixels undoes the margin and clips the image as the
            // canvas would.
            blit(big, want, margin, margin, 0, 0, 128, 128);
            draw(draw_cursorhourglass_frame, i);
            EXPECT_TRUE(same_image(want, canvas));
            // Of odd sizes, the pixel at the pivot stays where it was.
            if (w % 2 && h % 2) {
                // The pivot comes to (63, 63) for both odd sizes, for instance -2 + 131 / 2 = 63.
                // The 129 x 16 image is left out because 16 rows have no middle pixel.
                EXPECT_EQ(getpixel(canvas, ((128 - w) >> 1) + w / 2, ((128 - h) >> 1) + h / 2), getpixel(rev, w / 2, h / 2));
            }
        }
    }
}

// ---- layers: alpha blits versus draw_sprite and blit ------------------------

struct rule_case {
    const char* name;
    drawing_function rule;
    // Frames 0 up to this number are drawn; for the hourglass that stops before the rotated
    // frames.
    int frames;
    // True if the rule is expected to leave alpha 255 wherever it draws on an opaque canvas.
    bool alpha_blits;
};

const rule_case rule_cases[] = {
    {"move", draw_cursormove_frame, move_frames, true},
    {"repair", draw_cursorrepair_frame, repair_frames, true},
    {"attack", draw_cursorattack_frame, attack_frames, true},
    {"pickup", draw_cursorpickup_frame, pickup_frames, true},
    {"airstrike", draw_cursorairstrike_frame, airstrike_frames, true},
    {"capture", draw_cursorcapture_frame, capture_frames, false},
    {"hourglass", draw_cursorhourglass_frame, 5, false},  // the banded frames
};

TEST_F(SpriteCursorLayers, OnlyAlphaBlitsKeepTheCanvasOpaque) {
    // Every image has transparent pixels with colour bits; the canvas starts opaque.
    int seed = 80;
    // These are addresses of the slots in sources, so the loop below fills the very pointers the
    // rules read.
    BITMAP** const images[] = {
        &sources.image[source_square],    &sources.image[source_move_arrow], &sources.move_arrow_transposed,
        &sources.image[source_broken0],   &sources.image[source_broken1],    &sources.image[source_bigblue],
        &sources.image[source_attack_y0], &sources.image[source_attack_y1],  &sources.image[source_attack_y2],
        &sources.image[source_attack_y3], &sources.image[source_attack_r0],  &sources.image[source_attack_r1],
        &sources.image[source_attack_r2], &sources.image[source_attack_r3],  &sources.image[source_blue],
        &sources.image[source_bomb_yellow], &sources.image[source_bomb_red], &sources.image[source_yellow],
        &sources.image[source_red],       &sources.image[source_hourglass]};
    for (BITMAP** img : images) {
        *img = holes(5 + seed % 7, 4 + seed % 5, seed);
        // The seed also sets the size: 80 gives 8 x 4 and 81 gives 9 x 5, so neighbouring images
        // differ in shape as well as in pixels.
        ++seed;
    }
    // Made after the loop, because it is derived from the hourglass image that the loop has just
    // stored.
    sources.hourglass_half_turned = half_turned(sources.image[source_hourglass]);
    own(sources.hourglass_half_turned);
    const int background = makeacol(1, 2, 3, 255);
    for (const rule_case& c : rule_cases)
        for (int i = 0; i < c.frames; ++i) {
            // The canvas is filled with an opaque colour for each frame; draw would clear it to
            // alpha 0, and then an untouched pixel would count as not opaque.
            clear_to_color(canvas, background);
            c.rule(canvas, sources, i);
            int not_opaque = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) not_opaque += geta(getpixel(canvas, x, y)) != 255;
            // An alpha blit skips holes and forces alpha on the rest, so no pixel may lose its
            // 255. The capture and hourglass rules copy the sprite's alpha, and the holes alone
            // must leave at least one such pixel in each frame.
            if (c.alpha_blits)
                EXPECT_EQ(not_opaque, 0) << c.name << " frame " << i;
            else
                EXPECT_GT(not_opaque, 0) << c.name << " frame " << i;
        }
}

}  // namespace
