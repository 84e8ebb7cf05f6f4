// cursors-starter DIR: draws the project's default sprites into DIR/images/
// and the images of the static cursors into DIR, a set for an artist to
// start from. It never overwrites a file: where any of them exists already,
// it names each and writes nothing. cursors-starter --restore NAME... DIR
// puts back the named ones alone, replacing one only with --force.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "command_line/arguments.h"
#include "command_line/exit_status.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/tga_writer.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/shell_words.h"

namespace {

struct rgb {
    int r, g, b;
};

// A point in pixel units, with y growing downwards. Pixel (3, 2) covers x from 3 to 4 and y from 2
// to 3, so its centre is (3.5, 2.5).
struct pt {
    float x, y;
};

// A transparent image; null when there is no memory for it.
BITMAP* new_sprite(int w, int h)
{
    BITMAP* bmp = create_bitmap(w, h);
    // create_bitmap leaves the pixels undefined. Colour 0 is transparent only at 32 bits, so the
    // colour depth must be set before this is called. The caller destroys the bitmap.
    if (bmp)
        clear_to_color(bmp, 0);
    return bmp;
}

// Composites colour c with opacity a over the pixel (straight alpha).
void blend(BITMAP* bmp, int x, int y, rgb c, float a)
{
    int p = getpixel(bmp, x, y);
    float da = geta32(p) / 255.0f;
    // The new opacity is a plus what still shows of the old: a = 0.5 over an opacity of 0.5 gives
    // 0.75. Over a transparent pixel it is just a.
    float oa = a + da * (1 - a);
    int alpha = static_cast<int>(std::lround(oa * 255));
    // An opacity that rounds to 0 clears the pixel and returns, which also keeps oa = 0 out of the
    // division in mix.
    if (alpha <= 0) {
        putpixel(bmp, x, y, 0);
        return;
    }
    // Both colours are weighted by the opacity they contribute, then divided by the total, since
    // straight alpha stores colour unmultiplied. With s = 200 and a = 0.25 over an opaque d = 100
    // this is 50 + 75 = 125; over a transparent pixel it is s itself.
    auto mix = [&](int s, int d) {
        return static_cast<int>(std::lround((s * a + d * da * (1 - a)) / oa));
    };
    putpixel(bmp, x, y,
             makeacol32(mix(c.r, getr32(p)), mix(c.g, getg32(p)), mix(c.b, getb32(p)), alpha));
}

// Fraction of the pixel (x, y) inside the shape, from 8 x 8 samples.
template <class Shape>
float coverage(const Shape& inside, int x, int y)
{
    const int n = 8;
    int hits = 0;
    // The samples sit at the centres of an 8 x 8 grid, from 0.0625 to 0.9375 of the pixel, so the
    // result is a multiple of 1/64 and edges come out smooth.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            hits += inside(x + (i + 0.5f) / n, y + (j + 0.5f) / n) ? 1 : 0;
    return hits / float(n * n);
}

// Lays one coat of colour c over the bitmap where the shape holds, each pixel at opacity a times
// its coverage. Coats are composited in call order, so an outline goes first and its fill after
// it. Shape is anything callable with (x, y) that gives a bool; what lies beyond the bitmap is not
// sampled.
template <class Shape>
void paint(BITMAP* bmp, rgb c, const Shape& inside, float a = 1)
{
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) {
            float k = coverage(inside, x, y);
            if (k > 0)
                blend(bmp, x, y, c, a * k);
        }
}

// Distance from p to the segment from a to b. p is projected onto the line, and t, clamped to
// 0..1, places the nearest point between the ends. From (0, 0) to (10, 0), the point (13, 4)
// projects to t = 1.3, is held at 1 and comes out 5 away. Equal ends give t = 0, the distance to
// that point.
float seg_dist(pt p, pt a, pt b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Even-odd test: follows a ray from p towards greater x and is true when it crosses an odd number
// of edges.
bool in_poly(const std::vector<pt>& v, pt p)
{
    bool in = false;
    // j trails i and starts at the last corner, so the outline closes by itself. An edge counts
    // only when its ends lie on different sides of p.y, which skips horizontal edges and so keeps
    // the divisor from being zero.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y))
            in = !in;
    return in;
}

// Distance from p to the nearest edge, whether p is inside or outside; poly pairs it with in_poly
// to shrink a shape.
float edge_dist(const std::vector<pt>& v, pt p)
{
    float d = 1e9f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        d = std::min(d, seg_dist(p, v[j], v[i]));
    return d;
}

// Like the shape makers below, this returns a test for a sample point. The numbers are captured by
// value, because the test outlives this call.
auto disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) < r; };
}

auto ring(float cx, float cy, float r0, float r1)
{
    return [=](float x, float y) {
        float d = std::hypot(x - cx, y - cy);
        return d >= r0 && d < r1;
    };
}

auto box(float x0, float y0, float x1, float y1)
{
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

auto capsule(pt a, pt b, float r)
{
    return [=](float x, float y) { return seg_dist({x, y}, a, b) < r; };
}

// The polygon shrunk by inset pixels.
auto poly(std::vector<pt> v, float inset = 0)
{
    // With inset 0 the distance test holds for every inside point. Painting poly(v) and then
    // poly(v, 1) leaves a rim one pixel wide in the first colour.
    return [=](float x, float y) { return in_poly(v, {x, y}) && edge_dist(v, {x, y}) >= inset; };
}

// A round marker: dark rim, body, highlight up-left.
void gem(BITMAP* b, rgb dark, rgb mid, rgb light)
{
    // All sizes follow from the width, so the bitmap must be square. At 16 wide, c is 8 and r is
    // 7.6: the body has radius 5.93 around 7.39 and the highlight radius 2.13 around 5.26, both
    // moved up and left.
    float c = b->w / 2.0f, r = c - 0.4f;
    paint(b, dark, disc(c, c, r));
    paint(b, mid, disc(c - r * 0.08f, c - r * 0.08f, r * 0.78f));
    paint(b, light, disc(c - r * 0.36f, c - r * 0.36f, r * 0.28f), 0.9f);
}

void dot(BITMAP* b)
{
    float c = b->w / 2.0f;
    paint(b, {40, 40, 40}, disc(c, c, c - 0.2f));
    paint(b, {250, 250, 240}, disc(c, c, c - 1.1f));
}

void big_blue(BITMAP* b)
{
    gem(b, {10, 30, 120}, {40, 110, 255}, {200, 225, 255});
}

// Horizontal position of the crack through bigblue at row y.
float crack_x(float y)
{
    // {row, column} corners of the zigzag.
    static const pt zig[] = {{0, 12}, {3, 11}, {7, 13}, {10, 11.2f}, {14, 12.8f}, {17, 11}, {21, 13}, {24, 12}};
    // Finds the zigzag segment that holds row y; the loop's bound keeps zig[i + 1] within the
    // table. In these points x is the row and y the column. Row 5 falls between {3, 11} and {7,
    // 13}: t is 0.5 and the crack is at column 12.
    int i = 0;
    while (i + 2 < int(std::size(zig)) && y > zig[i + 1].x)
        ++i;
    float t = std::clamp((y - zig[i].x) / (zig[i + 1].x - zig[i].x), 0.0f, 1.0f);
    return zig[i].y + t * (zig[i + 1].y - zig[i].y);
}

// One half of bigblue on the whole ball's 24 x 24 box, the other half left
// transparent: both halves centred on the canvas rejoin into the ball. The
// ball is drawn whole, then each pixel keeps the part of it on its side.
void broken(BITMAP* b, int side)
{
    big_blue(b);
    // A sample on the crack belongs to the right side alone, so the two sides split the samples
    // between them and none is lost or drawn twice.
    auto keep = [=](float x, float y) {
        float c = crack_x(y);
        return side == 0 ? x < c : x >= c;
    };
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            int p = getpixel(b, x, y);
            // Only the alpha is scaled; the colour stays, as straight alpha wants. An opaque pixel
            // with a quarter of its samples on one side gets alpha 64 there and 191 in the other
            // half.
            int a = static_cast<int>(std::lround(geta32(p) * coverage(keep, x, y)));
            putpixel(b, x, y, a > 0 ? makeacol32(getr32(p), getg32(p), getb32(p), a) : 0);
        }
}

// A round bomb falling, lit fuse at the top.
void bomb(BITMAP* b, rgb dark, rgb mid, rgb light)
{
    // The coordinates are fixed for an 11 x 17 bitmap. Fuse, spark and cap come before the body,
    // whose disc reaches up to 6.1 and so covers the lower part of the cap.
    paint(b, {90, 60, 30}, capsule({5.5f, 6}, {6.3f, 3.2f}, 0.75f));
    paint(b, {90, 60, 30}, capsule({6.3f, 3.2f}, {8.2f, 2}, 0.75f));
    paint(b, {255, 150, 30}, disc(8.7f, 1.7f, 1.6f), 0.8f);
    paint(b, {255, 255, 210}, disc(8.7f, 1.7f, 0.8f));
    paint(b, {60, 60, 60}, box(3.5f, 5, 7.5f, 8));
    paint(b, dark, disc(5.5f, 11.5f, 5.4f));
    paint(b, mid, disc(5.2f, 11.2f, 4.3f));
    paint(b, light, disc(3.8f, 9.8f, 1.4f), 0.9f);
}

// Half width of the glass of the hourglass at row y (neck at row 15).
float glass_half_width(float y)
{
    // t runs from 0 at the neck to 1 twelve rows away, above or below. The half width is 1 at row
    // 15 and 6.6 at rows 3 and 27; the root makes the glass widen fast near the neck.
    float t = std::min(std::fabs(y - 15) / 12, 1.0f);
    return 1.0f + 5.6f * std::sqrt(std::sin(t * 1.5707963f));
}

void hourglass(BITMAP* b)
{
    auto glass = [](float inset) {
        return [=](float x, float y) {
            return y >= 3 && y < 27 && std::fabs(x - 10) < glass_half_width(y) - inset;
        };
    };
    paint(b, {210, 235, 255}, glass(0), 0.35f);
    paint(b, {235, 190, 80}, [&](float x, float y) { return y >= 8 && y < 15.5f && glass(0.8f)(x, y); });
    // The wall is what lies in the full glass but not in the one narrowed by 1. At row 15 the half
    // width is itself 1, so the wall closes there.
    paint(b, {230, 245, 255}, [&](float x, float y) { return glass(0)(x, y) && !glass(1)(x, y); }, 0.9f);
    for (float x : {1.0f, 17.5f})
        paint(b, {120, 70, 30}, box(x, 2, x + 1.5f, 28));
    for (float y : {1.5f, 28.5f}) {
        paint(b, {80, 45, 15}, capsule({1.5f, y}, {18.5f, y}, 1.5f));
        paint(b, {190, 120, 60}, capsule({2, y - 0.3f}, {18, y - 0.3f}, 0.7f));
    }
}

// L-shaped corner bracket; k = 0..3 for top-left, top-right, bottom-left, bottom-right.
void corner(BITMAP* b, int k, rgb dark, rgb bright)
{
    bool right = k == 1 || k == 3, bottom = k >= 2;
    // Tests the top-left bracket: two arms that fill x0 to x1 across and end at len. The other
    // corners are mirrored onto it with 10 - x and 10 - y, which ties the drawing to a 10 x 10
    // bitmap: for k = 1 a sample at x = 9.5 is tested as 0.5.
    auto l_shape = [=](float x0, float x1, float len) {
        return [=](float x, float y) {
            if (right)
                x = 10 - x;
            if (bottom)
                y = 10 - y;
            bool arm_h = x >= x0 && x < len && y >= x0 && y < x1;
            bool arm_v = y >= x0 && y < len && x >= x0 && x < x1;
            return arm_h || arm_v;
        };
    };
    paint(b, dark, l_shape(0, 4, 10), 0.85f);
    paint(b, bright, l_shape(1, 3, 9));
}

void move_arrow(BITMAP* b)
{
    std::vector<pt> v = {{5.5f, 0}, {11, 5.5f}, {7.5f, 5.5f}, {7.5f, 9}, {3.5f, 9}, {3.5f, 5.5f}, {0, 5.5f}};
    paint(b, {0, 60, 0}, poly(v), 0.85f);
    paint(b, {90, 245, 90}, poly(v, 1));
}

// Classic diagonal pointer, tip at pixel (0, 0).
void pointer(BITMAP* b, rgb outline, rgb fill)
{
    // The tip starts half a pixel above the bitmap. Starting at 0, the slanted edge would cover
    // only about half of pixel (0, 0); this way it covers most of it.
    std::vector<pt> v = {{0, -0.5f}, {0, 16.5f}, {4, 13},   {7, 19.8f},
                         {10.8f, 18.4f}, {8, 12.2f}, {12.8f, 12.2f}};
    paint(b, outline, poly(v));
    paint(b, fill, poly(v, 1));
}

// Crosshair centred on pixel (10, 11); corner brackets at half sizes sx, sy.
void select_cursor(BITMAP* b, float sx, float sy)
{
    // fabs folds the picture into one quarter around the centre, so one bracket becomes four and
    // two strokes become the four arms of the cross. With sx = 8 and sy = 9 the bracket's corner
    // lies 8 across and 9 down from the centre. The shape is painted twice, wide in dark and then
    // narrow in bright.
    auto shape = [=](float r) {
        return [=](float x, float y) {
            pt p = {std::fabs(x - 10.5f), std::fabs(y - 11.5f)};
            float d = std::min({seg_dist(p, {sx, sy}, {sx - 4, sy}), seg_dist(p, {sx, sy}, {sx, sy - 4}),
                                seg_dist(p, {0, 3}, {0, 5}), seg_dist(p, {3, 0}, {5, 0})});
            return d < r || std::hypot(p.x, p.y) < r + 0.4f;
        };
    };
    paint(b, {0, 40, 0}, shape(1.6f), 0.9f);
    paint(b, {130, 255, 130}, shape(0.7f));
}

// Red circle with a slash, centred on pixel (14, 14).
void too_far(BITMAP* b, rgb red)
{
    // c is the centre of pixel 14, and e puts the slash's ends 7.9 x 1.414 = 11.17 from it. Their
    // round caps would reach further, so the slash is cut at 12, within the band of both rings.
    const float c = 14.5f, e = 7.9f;
    auto slash = [=](float r) {
        return [=](float x, float y) {
            return seg_dist({x, y}, {c - e, c - e}, {c + e, c + e}) < r && std::hypot(x - c, y - c) < 12;
        };
    };
    paint(b, {60, 0, 0}, ring(c, c, 10.6f, 14.4f), 0.9f);
    paint(b, {60, 0, 0}, slash(2.6f), 0.9f);
    paint(b, red, ring(c, c, 11.4f, 13.6f));
    paint(b, red, slash(1.8f));
}

// Diamond waypoint centred on pixel (5, 5).
void path_icon(BITMAP* b)
{
    std::vector<pt> v = {{5.5f, 0}, {11, 5.5f}, {5.5f, 11}, {0, 5.5f}};
    paint(b, {0, 40, 70}, poly(v), 0.9f);
    paint(b, {110, 210, 255}, poly(v, 1));
    paint(b, {255, 255, 255}, disc(5.5f, 5.5f, 1.3f));
}

// One default sprite. name is its path within DIR, with images/ in front for a source and bare for
// a static cursor's image; image_named and png_beside tell the two apart by that. The drawing
// functions with fixed coordinates rely on w and h.
struct image {
    std::string name;
    int w, h;
    void (*draw)(BITMAP*);
};

// The file of frame `frame` of the static cursor named `cursor`, as the
// set's table names it ("" for none: the starter's tests miss the file).
std::string static_image(const std::string& cursor, std::size_t frame)
{
    for (const set_cursor& entry : cursor_set())
        if (entry.name == cursor && frame < entry.fixed.size())
            return entry.fixed[frame].filename;
    return "";
}

const rgb yellow_dark = {100, 75, 0}, yellow_bright = {255, 225, 40};
const rgb red_dark = {90, 0, 0}, red_bright = {255, 55, 40};

// The whole default set, in the order write_into writes it: 22 sources, then 8 images of static
// cursors. restore keeps pointers into this table, and the limit on operands and the counts in
// messages come from its size.
const image images[] = {
    {source_tga(source_square), 32, 32,
     [](BITMAP* b) {
         // Folds the square into its top-left quarter: fx and fy are the distances to the nearer
         // sides. With len 32 the band runs all round, t pixels wide; with len 8 it stays near the
         // corners and gives four bright brackets.
         auto fold = [](float x, float y, float t, float len) {
             float fx = std::min(x, 32 - x), fy = std::min(y, 32 - y);
             return (fx < t && fy < len) || (fy < t && fx < len);
         };
         paint(b, {50, 220, 50}, [&](float x, float y) { return fold(x, y, 2, 32); });
         paint(b, {180, 255, 180}, [&](float x, float y) { return fold(x, y, 3, 8); });
     }},
    {source_tga(source_circle), 40, 40,
     [](BITMAP* b) {
         paint(b, {190, 40, 10}, ring(20, 20, 16.2f, 19.6f));
         paint(b, {255, 125, 40}, ring(20, 20, 17.1f, 18.7f));
     }},
    {source_tga(source_blue), 16, 16, [](BITMAP* b) { gem(b, {10, 30, 120}, {40, 110, 255}, {200, 225, 255}); }},
    {source_tga(source_red), 12, 12, [](BITMAP* b) { gem(b, {120, 0, 0}, {240, 40, 30}, {255, 190, 180}); }},
    {source_tga(source_yellow), 12, 12, [](BITMAP* b) { gem(b, {140, 100, 0}, {255, 215, 0}, {255, 250, 200}); }},
    {source_tga(source_ball6), 9, 9, dot},
    {source_tga(source_ball4), 5, 5, dot},
    {source_tga(source_bigblue), 24, 24, big_blue},
    {source_tga(source_broken0), 24, 24, [](BITMAP* b) { broken(b, 0); }},
    {source_tga(source_broken1), 24, 24, [](BITMAP* b) { broken(b, 1); }},
    {source_tga(source_bomb_yellow), 11, 17, [](BITMAP* b) { bomb(b, {130, 95, 0}, {245, 205, 30}, {255, 250, 200}); }},
    {source_tga(source_bomb_red), 11, 17, [](BITMAP* b) { bomb(b, {110, 10, 10}, {225, 40, 30}, {255, 190, 180}); }},
    {source_tga(source_hourglass), 20, 30, hourglass},
    {source_tga(source_attack_y0), 10, 10, [](BITMAP* b) { corner(b, 0, yellow_dark, yellow_bright); }},
    {source_tga(source_attack_y1), 10, 10, [](BITMAP* b) { corner(b, 1, yellow_dark, yellow_bright); }},
    {source_tga(source_attack_y2), 10, 10, [](BITMAP* b) { corner(b, 2, yellow_dark, yellow_bright); }},
    {source_tga(source_attack_y3), 10, 10, [](BITMAP* b) { corner(b, 3, yellow_dark, yellow_bright); }},
    {source_tga(source_attack_r0), 10, 10, [](BITMAP* b) { corner(b, 0, red_dark, red_bright); }},
    {source_tga(source_attack_r1), 10, 10, [](BITMAP* b) { corner(b, 1, red_dark, red_bright); }},
    {source_tga(source_attack_r2), 10, 10, [](BITMAP* b) { corner(b, 2, red_dark, red_bright); }},
    {source_tga(source_attack_r3), 10, 10, [](BITMAP* b) { corner(b, 3, red_dark, red_bright); }},
    {source_tga(source_move_arrow), 11, 9, move_arrow},
    {static_image("cursorgrn", 0), 14, 20, [](BITMAP* b) { pointer(b, {0, 40, 0}, {60, 230, 60}); }},
    {static_image("cursorred", 0), 14, 20, [](BITMAP* b) { pointer(b, {50, 0, 0}, {235, 45, 35}); }},
    {static_image("cursornormal", 0), 14, 20, [](BITMAP* b) { pointer(b, {0, 0, 0}, {255, 255, 255}); }},
    {static_image("cursorselect", 0), 21, 23, [](BITMAP* b) { select_cursor(b, 8, 9); }},
    {static_image("cursorselect", 1), 21, 23, [](BITMAP* b) { select_cursor(b, 7, 8); }},
    {static_image("cursortoofar", 0), 29, 29, [](BITMAP* b) { too_far(b, {205, 25, 25}); }},
    {static_image("cursortoofar", 1), 29, 29, [](BITMAP* b) { too_far(b, {255, 90, 70}); }},
    {static_image("pathicon", 0), 11, 11, path_icon},
};

const char usage_line[] =
    "Usage: cursors-starter DIR\n"
    "  or:  cursors-starter --restore [--force] NAME... DIR\n";

// DIR, or with --restore the names and DIR; the number checked after.
command_line_rules starter_rules()
{
    command_line_rules rules;
    rules.options = {{"--restore", ""}, {"--force", ""}};
    rules.fewest_operands = 1;
    rules.too_few_operands = "a folder is needed";
    rules.most_operands = std::size(images) + 1;
    return rules;
}

// What the scanner leaves to the program: the number of operands, and
// --force only with --restore.
std::string restore_problem(const scanned_arguments& given)
{
    const bool restore = has_option(given, "--restore");
    if (has_option(given, "--force") && !restore)
        return "--force needs --restore";
    if (!restore && given.operands.size() > 1)
        return "unexpected argument " + given.operands[1];
    // --help and --version are exempt, so asking for either along with --restore does not draw
    // this complaint.
    if (restore && !given.help && !given.version && given.operands.size() < 2)
        return "--restore needs the names of the sprites to put back, then the folder";
    return "";
}

const std::string help_text = std::string(usage_line) +
    "Writes the project's default sprites, a set to edit and start from, into\n"
    "DIR/images/ (the 22 source images cursors reads: carre.tga, circle.tga,\n"
    "blue.tga, ...) and the images of the static cursors (cursorgrn0.tga,\n"
    "cursorselect0.tga, ...) into DIR, all 32-bit TGA with alpha. DIR is made if\n"
    "it does not exist. No file is ever overwritten: where any of them exists\n"
    "already, each is named and nothing is written.\n"
    "With --restore it writes only the default images named, each a source's\n"
    "name (blue, images/blue.tga) or a static cursor's image (cursornormal0.tga),\n"
    "into the set DIR, where an edited set lacks them; one that exists already\n"
    "(or a source's .png) is named and nothing is written, unless --force.\n"
    "\n"
    "Options:\n"
    "  --restore   put back the default images NAME... alone\n"
    "  --force     with --restore, replace those that exist (a source's .png goes)\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          the end of the options: a DIR after it may start with -\n"
    "\n"
    "Exit status:\n"
    "  0  the set (or the images named) is written; the next step is printed\n"
    "  1  a file exists already or cannot be written (nothing is left behind)\n"
    "  2  a bad command line\n";

std::string path_in(const std::string& dir, const std::string& name)
{
    // An empty name gives the folder with a slash at its end: path_in("set", "") is set/, which
    // main prints.
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool is_folder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path_of(path), error);
}

// DIR or DIR/images when it is there but no folder; else every file the
// starter would overwrite. None when nothing is in the way.
std::vector<file_problem> in_the_way(const std::string& dir)
{
    for (const std::string& folder : {dir, path_in(dir, "images")})
        if (entry_exists(folder) && !is_folder(folder))
            return {{folder, "not a folder; nothing written"}};
    // From here the entries share one text, which main compares to decide on its summary line. The
    // wording here and there must change together.
    std::vector<file_problem> found;
    for (const image& im : images) {
        const std::string path = path_in(dir, im.name);
        // A dangling link counts: writing through it would make a file elsewhere.
        if (entry_exists(path))
            found.push_back({path, "exists already; nothing written"});
    }
    return found;
}

// The line before the list of files in the way.
std::string set_in_the_way(std::size_t found) {
    const std::string all = std::to_string(std::size(images));
    if (found == std::size(images))
        return "holds a set already; nothing written: edit it there (cursors DIR draws it), or give a new folder";
    return std::to_string(found) + " of the " + all + " files of a set " + (found == 1 ? "is" : "are") +
           " there already; nothing written: move them away, or give a new folder";
}

// The image as a TGA file's bytes; none without memory for it.
std::vector<unsigned char> drawn(const image& im)
{
    std::vector<unsigned char> tga;
    BITMAP* bmp = new_sprite(im.w, im.h);
    if (!bmp)
        return tga;
    im.draw(bmp);
    encode_tga(bmp, 0, 0, im.w, im.h, tga);
    destroy_bitmap(bmp);
    return tga;
}

// What writing a set made, in order, and the first problem.
struct set_written {
    // Folders that were there before are not listed, and a folder stands ahead of what was put in
    // it; write_all relies on both when it removes things.
    std::vector<std::string> made;
    file_problem problem;
};

// Makes DIR and DIR/images where they are missing, and draws and writes
// every image.
set_written write_into(const std::string& dir)
{
    set_written written;
    for (const std::string& folder : {dir, path_in(dir, "images")}) {
        if (is_folder(folder))
            continue;
        const std::string problem = make_folder(folder);
        if (!problem.empty()) {
            written.problem = {folder, problem};
            return written;
        }
        written.made.push_back(folder);
    }
    for (const image& im : images) {
        const std::string path = path_in(dir, im.name);
        const std::vector<unsigned char> tga = drawn(im);
        if (tga.empty()) {
            written.problem = {path, "cannot create bitmap"};
            return written;
        }
        // Listed before the write, so a file left half done by a failure is removed as well.
        written.made.push_back(path);
        const std::string problem = write_whole_file(path, tga.data(), tga.size()).problem;
        if (!problem.empty()) {
            written.problem = {path, "cannot be written: " + problem};
            return written;
        }
    }
    return written;
}

// The whole set, or on a failure nothing: what was written and the folders
// made are removed, and the file is named.
file_problem write_all(const std::string& dir)
{
    const set_written written = write_into(dir);
    file_problem failed = written.problem;
    // Closing can bring a failure the writes did not show, so the set counts as written only after
    // it. It is called after a failed write too, before anything is removed, and then the earlier
    // problem is the one reported.
    const file_problem closed = close_written_files();
    if (failed.problem.empty() && !closed.problem.empty())
        failed = {closed.file, "cannot be written: " + closed.problem};
    if (failed.problem.empty())
        return failed;
    // Backwards, so files go before images/ and images/ before DIR. A folder that was there before
    // the run is not in the list and stays.
    for (auto it = written.made.rbegin(); it != written.made.rend(); ++it)
        remove_tree(*it);
    return failed;
}

// The image a name given to --restore means: its file as the set holds it
// (images/blue.tga, cursornormal0.tga), with or without the folder or the
// extension; a source may be named by its .png too.
const image* image_named(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    for (const image& im : images) {
        // For a static image rfind finds no slash; npos + 1 wraps to 0 and file is the whole name,
        // which makes source false. images/blue.tga gives the file blue.tga, the stem blue and
        // source true.
        const std::string file = im.name.substr(im.name.rfind('/') + 1);
        const std::string stem = file.substr(0, file.size() - 4);
        const bool source = file != im.name;
        // A source has six spellings: blue.tga, blue, images/blue.tga, images/blue, blue.png and
        // images/blue.png. A static image has the first two, its others being empty and skipped.
        for (const std::string& alias : {file, stem, source ? "images/" + file : "", source ? "images/" + stem : "",
                                         source ? stem + ".png" : "", source ? "images/" + stem + ".png" : ""})
            if (!alias.empty() && name == alias)
                return &im;
    }
    return nullptr;
}

// A source's other file, images/NAME.png, which cursors refuses beside the
// .tga; "" for a static image.
std::string png_beside(const std::string& dir, const image& im)
{
    if (im.name.rfind("images/", 0) != 0)
        return "";
    return path_in(dir, im.name.substr(0, im.name.size() - 4) + ".png");
}

// --restore NAME... DIR: the images named, or, where any is in the way
// (unless forced), nothing.
int restore(const std::vector<std::string>& operands, bool force)
{
    const std::string dir = operands.back();
    std::vector<const image*> named;
    for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
        const image* im = image_named(operands[i]);
        if (!im)
            return report_bad_command_line("cursors-starter",
                                           "no default image is named " + operands[i] +
                                               ": give a source (carre, circle, blue, ..., move_arrow) or a static "
                                               "cursor's image (cursorgrn0.tga, ..., pathicon0.tga)",
                                           usage_line);
        // Two spellings of one image, such as blue and images/blue.tga, lead to the same table
        // entry, which is put back once.
        if (std::find(named.begin(), named.end(), im) == named.end())
            named.push_back(im);
    }
    if (!is_folder(dir)) {
        report_problem("cursors-starter", dir,
                       entry_exists(dir) ? "not a folder; nothing written"
                                         : "no such folder; nothing written (the set's folder comes last: "
                                           "cursors-starter --restore NAME... DIR)");
        return exit_problem;
    }
    if (entry_exists(path_in(dir, "images")) && !is_folder(path_in(dir, "images"))) {
        report_problem("cursors-starter", path_in(dir, "images"), "not a folder; nothing written");
        return exit_problem;
    }
    std::vector<file_problem> blocking;
    for (const image* im : named) {
        const std::string path = path_in(dir, im->name);
        const std::string png = png_beside(dir, *im);
        if (entry_exists(path))
            blocking.push_back({path, "exists already; nothing written (--force replaces it)"});
        if (!png.empty() && entry_exists(png))
            blocking.push_back({png, "exists already, and cursors refuses both .tga and .png; nothing written "
                                     "(--force replaces it with the default .tga)"});
    }
    // Everything in the way is listed before giving up, and nothing has been written by then.
    // --force passes over the list.
    if (!force && !blocking.empty()) {
        for (const file_problem& found : blocking)
            report_problem("cursors-starter", found);
        return exit_problem;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        report_problem("cursors-starter", "graphics library", "cannot start");
        return exit_problem;
    }
    set_color_depth(32);
    if (!is_folder(path_in(dir, "images"))) {
        const std::string problem = make_folder(path_in(dir, "images"));
        if (!problem.empty()) {
            report_problem("cursors-starter", path_in(dir, "images"), problem);
            return exit_problem;
        }
    }
    std::string written;
    for (const image* im : named) {
        const std::string path = path_in(dir, im->name);
        const std::vector<unsigned char> tga = drawn(*im);
        // The .tga is written before the .png is removed, so a failed write does not cost the set
        // the source it had.
        std::string problem = tga.empty() ? "cannot create bitmap" : write_output_file(path, tga.data(), tga.size());
        const std::string png = png_beside(dir, *im);
        if (problem.empty() && !png.empty() && entry_exists(png))
            problem = remove_file(png);
        if (!problem.empty()) {
            report_problem("cursors-starter", path, problem);
            return exit_problem;
        }
        written += (written.empty() ? "" : ", ") + path;
    }
    std::printf("cursors-starter: put back the default %s\nNext: %s   (draws the set again)\n", written.c_str(),
                shell_command("cursors", {}, {dir}).c_str());
    return exit_done;
}

} // namespace

int main(int argc, char** argv)
{
    show_utf8_on_console();
    scanned_arguments given = scan_arguments(argc, argv, starter_rules());
    if (given.problem.empty())
        given.problem = restore_problem(given);
    if (!given.problem.empty())
        return report_bad_command_line("cursors-starter", given.problem, usage_line);
    if (given.help) {
        std::fputs(help_text.c_str(), stdout);
        return exit_done;
    }
    if (given.version)
        return print_version("cursors-starter", CURSORS_VERSION);
    if (has_option(given, "--restore"))
        return restore(given.operands, has_option(given, "--force"));
    const std::string dir = given.operands[0];
    const std::vector<file_problem> blocking = in_the_way(dir);
    // in_the_way gives either one entry for a non-folder or entries that all carry this text, so
    // the first one tells which case it is.
    if (!blocking.empty() && blocking.front().problem == "exists already; nothing written")
        report_problem("cursors-starter", dir, set_in_the_way(blocking.size()));
    for (const file_problem& found : blocking)
        report_problem("cursors-starter", found);
    if (!blocking.empty())
        return exit_problem;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        report_problem("cursors-starter", "graphics library", "cannot start");
        return exit_problem;
    }
    // drawn makes its bitmaps in this depth, so it must be set before write_all.
    set_color_depth(32);
    const file_problem failed = write_all(dir);
    if (!failed.problem.empty()) {
        report_problem("cursors-starter", failed);
        return exit_problem;
    }
    std::printf("cursors-starter: wrote the default sprites into %s and the images of the static cursors into %s\n"
                "Next: %s   (then edit the sprites in %s and run it again)\n"
                "      %s   (draws it again on every save, with a live page to look at)\n"
                "      %s   (its contact sheet and preview page, to look at)\n",
                path_in(dir, "images/").c_str(), path_in(dir, "").c_str(), shell_command("cursors", {}, {dir}).c_str(),
                path_in(dir, "images/").c_str(), shell_command("cursors", {"--watch"}, {dir}).c_str(),
                shell_command("cursors-sheet", {}, {dir}).c_str());
    return exit_done;
}
END_OF_MAIN()
