#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "sheet/contact_sheet.h"
#include "fixtures.h"
#include "formats/description.h"
#include "png_decode.h"
#include "tga_fixtures.h"

namespace {

// Pixels of a w x h test image, no two alike, alpha from 40 up.
std::vector<std::uint32_t> unique_pixels(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> p;
    // The alpha byte is 40 + 9 * i, which reaches 247 at i = 23 and would wrap to 0 at i = 24, so
    // the promise of alpha from 40 up holds for images of up to 24 pixels. The largest image made
    // with it here has 15, with alpha up to 166.
    for (int i = 0; i < w * h; ++i)
        p.push_back(((40u + 9u * i) << 24) | ((seed + 31u * i) & 0xffffffu));
    return p;
}

using rgb = std::array<int, 3>;

// Colours are compared channel by channel, since the order of the channels inside a packed Allegro
// colour is not that of the ARGB values in the TGA fixtures on every setup.
rgb rgb_of(int colour) { return {getr32(colour), getg32(colour), getb32(colour)}; }

// Drops the alpha byte, so the result is the colour on the sheet only for an opaque pixel; for
// others the caller blends it with the checkerboard first.
rgb rgb_of_argb(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 255), static_cast<int>((argb >> 8) & 255), static_cast<int>(argb & 255)};
}

rgb sheet_rgb(BITMAP* sheet, int x, int y) {
    // The channels are taken apart at the bitmap's own depth, as a decoded PNG need not have the
    // 32 bits that rgb_of() assumes.
    const int depth = bitmap_color_depth(sheet);
    const int c = getpixel(sheet, x, y);
    return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}

// The sheet point of image pixel (px, py), hotspot-aligned in its cell.
void sheet_point(const cell_layout& cell, const gaf_frame& frame, int px, int py, int& x, int& y,
                 int scale = sheet_scale) {
    // Gives the upper left of the scale x scale points that one image pixel covers. At scale 2
    // with the hotspot at (1, 2), pixel (0, 0) starts 2 points left of and 4 above the cell's
    // hotspot point.
    x = cell.hot_x + scale * (px - frame.x_pos);
    y = cell.hot_y + scale * (py - frame.y_pos);
}

// Whether (x, y) is in the bands the crosshair of the cell draws on.
bool near_crosshair(const cell_layout& cell, int x, int y) {
    // Each band is 20 points long and 4 thick, from -1 to 2: the two points that a hotspot pixel
    // covers at 2x, with one more on either side. Colour checks of image pixels pass over these
    // points, because the mark may hide the image there.
    const int dx = x - cell.hot_x;
    const int dy = y - cell.hot_y;
    return (dy >= -1 && dy <= 2 && dx >= -9 && dx <= 10) || (dx >= -1 && dx <= 2 && dy >= -9 && dy <= 10);
}

// As a std::string the path can be joined to the arguments of a command with +.
std::string sheet_exe() { return CURSORS_SHEET_EXE; }

class SheetTest : public testing::Test {
protected:

    // The returned pointer owns the bitmap and is null when nothing could be loaded, so a test
    // must assert it before reading a pixel, and must keep it alive while it uses get().
    bitmap_ptr read_png(const std::string& path) { return bitmap_ptr(load_png_bitmap(path)); }

    // Runs cursors-sheet in dir, which must end with status and print
    // problems on stderr; the sheet it drew, read back, and the layout as it
    // lays it out (read_layout), which the sheet's size must be.
    bitmap_ptr run_sheet(int status = 0, const std::string& problems = "") {
        std::string err;
        EXPECT_EQ(run_in(dir, sheet_exe(), &err), status) << err;
        EXPECT_EQ(err, problems);
        bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
        read_layout();
        if (sheet) {
            EXPECT_EQ(sheet->w, layout.width);
            EXPECT_EQ(sheet->h, layout.height);
        }
        return sheet;
    }

    // The description and layout as the sheet program reads and lays them out.
    void read_layout() {
        gaf_read got = read_gaf(read_text(dir + "/cursors.gaf.txt"));
        ASSERT_TRUE(got.problem.empty()) << got.line << ": " << got.problem;
        file = std::move(got.file);
        images = read_frame_sizes(dir, file);
        load_images(dir, file, every_frame(file), images);
        layout = layout_sheet(file, view_of_set(file, images));
    }

    // Samples one point on each of the four arms, 5 or 6 points from the hotspot. The points
    // alternate between the two rows or columns of an arm, so a mark that is one point thin or
    // shifted fails. The centre is left out, since the image shows there.
    void expect_crosshair(BITMAP* sheet, const cell_layout& cell) {
        const rgb magenta = rgb_of(hotspot_colour());
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x + 6, cell.hot_y), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x + 1, cell.hot_y + 6), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x - 5, cell.hot_y + 1), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x, cell.hot_y - 5), magenta);
    }

    // Must stay above dir: members are initialised in the order of their declaration, and dir
    // copies its path from temp_.
    temp_folder temp_;
    const std::string dir = temp_.path;
    gaf_file file;
    frame_images images;
    sheet_layout layout{};
};

TEST_F(SheetTest, DrawsFramesAtTwiceTheirSizeOnACheckerboardWithTheirHotspots) {
    const std::vector<std::uint32_t> a0 = {
        0x00000000, 0xff102030, 0x80f0e0d0, 0xff405060, 0x00123456,
        0xff112233, 0xff445566, 0xff778899, 0xffaabbcc, 0xffddeeff,
        0xff0a0b0c, 0xff1a1b1c, 0xff2a2b2c, 0xff3a3b3c, 0xff4a4b4c,
    };
    write_file(dir + "/a0.tga", tga_bytes(5, 3, a0));
    const std::vector<std::uint32_t> a1 = unique_pixels(3, 4, 0x305070);
    write_file(dir + "/a1.tga", tga_bytes(3, 4, a1));
    write_file(dir + "/b0.tga", tga_bytes(4, 2, unique_pixels(4, 2, 0x806040)));
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"alpha", {{1, 2, "a0.tga"}, {-9, 6, "a1.tga"}}}, {"beta", {{200, -100, "b0.tga"}}}}));
    const bitmap_ptr sheet = run_sheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(layout.rows[0].label, "1  alpha  2 frames");
    EXPECT_EQ(layout.rows[1].label, "2  beta  1 frame");
    ASSERT_EQ(layout.rows[0].cells.size(), 2u);
    ASSERT_EQ(layout.rows[1].cells.size(), 1u);
    const cell_layout& c0 = layout.rows[0].cells[0];
    const cell_layout& c1 = layout.rows[0].cells[1];
    const gaf_frame& f0 = file.gadgets[0].frames[0];
    const gaf_frame& f1 = file.gadgets[0].frames[1];

    // one size and one hotspot place for the cells of a gadget, side by side
    EXPECT_EQ(c0.w, c1.w);
    EXPECT_EQ(c0.h, c1.h);
    EXPECT_EQ(c0.hot_x - c0.x, c1.hot_x - c1.x);
    EXPECT_EQ(c0.hot_y - c0.y, c1.hot_y - c1.y);
    EXPECT_EQ(c0.y, c1.y);
    EXPECT_GT(c1.x, c0.x + c0.w - 1);

    // every pixel of both frames lies in its cell; opaque ones keep their colour
    for (int py = 0; py < 3; ++py)
        for (int px = 0; px < 5; ++px)
            for (int d = 0; d < 4; ++d) {
                int x = 0;
                int y = 0;
                sheet_point(c0, f0, px, py, x, y);
                x += d % 2;
                y += d / 2;
                ASSERT_GE(x, c0.x);
                ASSERT_LT(x, c0.x + c0.w);
                ASSERT_GE(y, c0.y);
                ASSERT_LT(y, c0.y + c0.h);
                const std::uint32_t p = a0[py * 5 + px];
                if (p >> 24 == 255 && !near_crosshair(c0, x, y)) {
                    EXPECT_EQ(sheet_rgb(sheet.get(), x, y), rgb_of_argb(p)) << px << "," << py;
                }
            }
    int x = 0;
    int y = 0;
    sheet_point(c1, f1, 2, 3, x, y);
    ASSERT_GE(x, c1.x);
    ASSERT_LT(x + 1, c1.x + c1.w);
    ASSERT_GE(y, c1.y);
    const std::uint32_t last = a1[3 * 3 + 2];
    const int a = static_cast<int>(last >> 24);
    const rgb under = rgb_of(checker_at(c1, x + 1, y + 1));
    const rgb over = rgb_of_argb(last);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(sheet_rgb(sheet.get(), x + 1, y + 1)[ch], (over[ch] * a + under[ch] * (255 - a)) / 255.0, 1.0);

    // the checkerboard shows through: light at the first pixel, dark four
    // pixels on (eight on the sheet), whatever colour bits a clear pixel has
    sheet_point(c0, f0, 0, 0, x, y);
    ASSERT_FALSE(near_crosshair(c0, x, y + 1));
    EXPECT_EQ(sheet_rgb(sheet.get(), x, y), rgb_of(checker_light()));
    EXPECT_EQ(sheet_rgb(sheet.get(), x, y + 1), rgb_of(checker_light()));
    sheet_point(c0, f0, 4, 0, x, y);
    ASSERT_FALSE(near_crosshair(c0, x + 1, y));
    EXPECT_EQ(sheet_rgb(sheet.get(), x + 1, y), rgb_of(checker_dark()));
    // a half-transparent pixel is blended over it
    sheet_point(c0, f0, 2, 0, x, y);
    ASSERT_FALSE(near_crosshair(c0, x + 1, y));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(sheet_rgb(sheet.get(), x + 1, y)[ch], (rgb_of_argb(0xf0e0d0)[ch] * 128 + 204 * 127) / 255.0,
                    1.0);

    // crosshairs: inside the image, the hotspot pixel itself still shows;
    // outside it, the cell has grown to hold the mark
    EXPECT_FALSE(c0.hotspot_clamped);
    EXPECT_FALSE(c1.hotspot_clamped);
    expect_crosshair(sheet.get(), c0);
    EXPECT_EQ(sheet_rgb(sheet.get(), c0.hot_x, c0.hot_y), rgb_of_argb(0x1a1b1c));
    EXPECT_EQ(sheet_rgb(sheet.get(), c0.hot_x + 1, c0.hot_y + 1), rgb_of_argb(0x1a1b1c));
    expect_crosshair(sheet.get(), c1);
    EXPECT_GE(c1.hot_x - 8, c1.x);
    EXPECT_LT(c1.hot_y + 9, c1.y + c1.h);

    // a hotspot far outside: an arrow near the image points its way
    const cell_layout& b = layout.rows[1].cells[0];
    EXPECT_TRUE(b.hotspot_clamped);
    EXPECT_GE(b.hot_x, b.image_x + sheet_scale * 4);
    EXPECT_LT(b.hot_x + 10, b.x + b.w);
    EXPECT_LT(b.hot_y, b.image_y);
    EXPECT_EQ(sheet_rgb(sheet.get(), b.hot_x + 4, b.hot_y - 2), rgb_of(hotspot_colour()));
    EXPECT_GT(b.y, c0.y + c0.h);
}

TEST_F(SheetTest, MarksMissingAndUndecodableImagesAndStillWritesTheSheet) {
    write_file(dir + "/ok.tga", tga_bytes(3, 2, unique_pixels(3, 2, 0x102030)));
    write_file(dir + "/broken.tga", std::string("not an image"));
    std::vector<unsigned char> flat = tga_bytes(2, 2, unique_pixels(2, 2, 0));
    flat[16] = 24;
    write_file(dir + "/flat.tga", flat);
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"gamma", {{1, 1, "ok.tga"}, {0, 0, "missing.tga"}, {0, 0, "broken.tga"},
                                            {0, 0, "missing.tga"}}},
                                 {"delta", {{0, 0, "flat.tga"}}}}));
    const bitmap_ptr sheet = run_sheet(3,
                                       "cursors-sheet: missing.tga: No such file or directory\n"
                                       "cursors-sheet: broken.tga: not a TGA image (file too short)\n"
                                       "cursors-sheet: flat.tga: not a 32-bit TGA image with alpha (24 bits per pixel)\n");
    ASSERT_TRUE(sheet);
    ASSERT_EQ(layout.rows.size(), 2u);
    const std::vector<cell_layout>& cells = layout.rows[0].cells;
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_FALSE(cells[0].placeholder);
    expect_crosshair(sheet.get(), cells[0]);
    const rgb red = rgb_of(placeholder_colour());
    const std::vector<const cell_layout*> marked = {&cells[1], &cells[2], &cells[3], &layout.rows[1].cells.at(0)};
    for (const cell_layout* c : marked) {
        EXPECT_TRUE(c->placeholder);
        EXPECT_EQ(sheet_rgb(sheet.get(), c->x, c->y), red);
        EXPECT_EQ(sheet_rgb(sheet.get(), c->x + c->w - 1, c->y + c->h / 2), red);
        EXPECT_EQ(sheet_rgb(sheet.get(), c->x + c->w - 1, c->y), red);
        EXPECT_EQ(sheet_rgb(sheet.get(), c->x + c->w / 2, c->y + c->h / 2), red);
    }

    // named with their folder when one is given
    const temp_folder other_folder;
    const std::string& other = other_folder.path;
    std::string err;
    EXPECT_EQ(run_in(other, sheet_exe() + " '" + dir + "' -o '" + other + "/s.png'", &err), 3);
    EXPECT_EQ(err.substr(0, err.find('\n')), "cursors-sheet: " + dir + "/missing.tga: No such file or directory");
    EXPECT_TRUE(file_exists(other + "/s.png"));
}

// A set that repeats its frames holds each picture once: files with the
// same pixels share one image, whatever their names; one pixel apart, or
// the same pixels in another shape, they do not.
TEST_F(SheetTest, FilesWithTheSamePixelsShareOneImage) {
    std::vector<std::uint32_t> other = unique_pixels(5, 3, 0x2468ac);
    // Flips the lowest bit of blue in one pixel, the smallest difference two images of the same
    // size can have.
    other[11] ^= 1;
    write_file(dir + "/a.tga", tga_bytes(5, 3, unique_pixels(5, 3, 0x2468ac)));
    write_file(dir + "/b.tga", tga_bytes(5, 3, unique_pixels(5, 3, 0x2468ac)));
    write_file(dir + "/c.tga", tga_bytes(5, 3, other));
    // unique_pixels() depends on w * h alone, so this file has the same 15 values in the same
    // order as a.tga, and only the shape sets them apart.
    write_file(dir + "/d.tga", tga_bytes(3, 5, unique_pixels(3, 5, 0x2468ac)));
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a.tga"}, {0, 2, "c.tga"}}},
                                                            {"two", {{2, 0, "b.tga"}, {1, 1, "d.tga"}}}}));
    read_layout();
    // Four names lead to three different images. The size is asserted before the lookups because
    // [] on a map adds an empty entry for a name that is not there, and two such entries would
    // compare equal.
    ASSERT_EQ(images.loaded.size(), 4u);
    EXPECT_EQ(images.loaded["a.tga"], images.loaded["b.tga"]);
    EXPECT_NE(images.loaded["a.tga"], images.loaded["c.tga"]);
    EXPECT_NE(images.loaded["a.tga"], images.loaded["d.tga"]);
    EXPECT_EQ(images.loaded["d.tga"]->w, 3);
}

TEST_F(SheetTest, StopsOnAMalformedDescriptionWithoutWritingASheet) {
    write_file(dir + "/cursors.gaf.txt", std::string("[gadget0]\n(\n"));
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 1);
    // The message gives the line of the description, here the second, where the bracket is of the
    // wrong kind.
    EXPECT_EQ(err, "cursors-sheet: cursors.gaf.txt:2: expected \"{\", found \"(\"\n");
    EXPECT_FALSE(file_exists(dir + "/cursors-sheet.png"));

    // The description is well formed apart from the frame's name, which leads out of the folder.
    // It has to be refused while reading, before any image is opened or sheet written.
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{0, 0, "../one.tga"}}}}));
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 1);
    // rfind() with position 0 finds the text only at the very start, so this compares a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(err.rfind("cursors-sheet: cursors.gaf.txt:14: expected a plain file name", 0), 0u) << err;
    EXPECT_FALSE(file_exists(dir + "/cursors-sheet.png"));
}

TEST_F(SheetTest, CommandLine) {
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe() + " --help", &err), 0);
    EXPECT_EQ(err, "");
    struct bad_call {
        std::string args;
        int status;
        std::string first_line;
    };
    // Status 2 stands for a command line that cannot be understood, 1 for a run that fails on its
    // files. The last two rows depend on the folder holding no description yet, so this loop must
    // come before the one written below.
    const std::vector<bad_call> calls = {
        {"-x", 2, "cursors-sheet: unknown option -x"},
        {"-o", 2, "cursors-sheet: -o needs a file name"},
        {"-o s.txt", 2, "cursors-sheet: -o s.txt: the name must end in .png (the sheet) or .html (the page)"},
        {"a b", 2, "cursors-sheet: only one folder can be given"},
        {"''", 2, "cursors-sheet: unexpected empty argument"},
        {"", 1, "cursors-sheet: cursors.gaf.txt: No such file or directory (run cursors there first: it draws the set and writes this)"},
        {"nowhere", 1, "cursors-sheet: nowhere/cursors.gaf.txt: No such file or directory (run cursors there first: it draws the set and writes this)"},
    };
    for (const bad_call& call : calls) {
        EXPECT_EQ(run_in(dir, sheet_exe() + " " + call.args, &err), call.status) << call.args;
        // Further lines may follow the first, and the table does not cover them.
        EXPECT_EQ(err.substr(0, err.find('\n')), call.first_line);
    }
    // A description without cursors is valid input. The first run therefore fails because of the
    // output path alone, and the second, with a path that can be written, succeeds.
    write_file(dir + "/cursors.gaf.txt", description_of({}));
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o /nonexistent/s.png", &err), 1);
    EXPECT_EQ(err.rfind("cursors-sheet: /nonexistent/s.png: cannot be written", 0), 0u) << err;
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o s.png .", &err), 0) << err;
    EXPECT_TRUE(file_exists(dir + "/s.png"));
}

// A whole run on the default sprites: every one of the 22 cursors has its
// row, every frame its image and a marked hotspot, the teleport row wraps.
TEST_F(SheetTest, SheetOfAWholeRunOnTheDefaultSprites) {
    std::string err;
    ASSERT_EQ(run_in(dir, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir, CURSORS_EXE, &err), 0) << err;
    const bitmap_ptr sheet = run_sheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(layout.rows.size(), 22u);
    const char* names[] = {"cursormove",    "cursorgrn",       "cursorselect",   "cursorred",      "cursorload",
                           "cursorrevive",  "cursordefend",    "cursorpatrol",   "cursorprotect",  "cursorrepair",
                           "cursorattack",  "cursornormal",    "cursorpickup",   "cursorairstrike", "cursorteleport",
                           "cursorreclamate", "cursorfindsite", "cursorcapture", "cursorunload",   "cursorhourglass",
                           "cursortoofar",  "pathicon"};
    int bottom = 0;
    for (std::size_t r = 0; r < 22; ++r) {
        const row_layout& row = layout.rows[r];
        const std::size_t frames = file.gadgets[r].frames.size();
        SCOPED_TRACE(names[r]);
        EXPECT_EQ(row.label, std::to_string(r + 1) + "  " + names[r] + "  " + std::to_string(frames) +
                                 (frames == 1 ? " frame" : " frames"));
        EXPECT_GT(row.top, bottom);
        bottom = row.top + row.height;
        ASSERT_EQ(row.cells.size(), frames);
        std::set<int> lines;
        for (const cell_layout& cell : row.cells) {
            EXPECT_FALSE(cell.placeholder);
            EXPECT_FALSE(cell.hotspot_clamped);
            EXPECT_GE(cell.y, row.top);
            EXPECT_LE(cell.y + cell.h, bottom);
            EXPECT_LE(cell.x + cell.w, layout.width);
            expect_crosshair(sheet.get(), cell);
            lines.insert(cell.y);
        }
        if (r == 14) {
            EXPECT_GT(lines.size(), 1u);
        }
    }
    EXPECT_LE(bottom, layout.height);
    EXPECT_EQ(file.gadgets[14].frames.size() % 6, 0u);
}


// Opaque colours, no two alike.
std::vector<std::uint32_t> opaque_pixels(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> p;
    // The step is odd, so the 24 colour bits run through all 2^24 values before one repeats, and
    // no two pixels of a test image are alike.
    for (int i = 0; i < w * h; ++i) p.push_back(0xff000000u | ((seed + 0x0b0713u * i) & 0xffffffu));
    return p;
}

// The width and height a PNG file's header gives.
std::array<int, 2> png_size(const std::string& path) {
    const std::vector<unsigned char> b = read_bytes(path);
    // A PNG starts with 8 bytes of signature, then the length and type of the header chunk. The
    // width follows at byte 16 and the height at byte 20, both with the highest byte first, so 24
    // bytes are needed. A missing or shorter file gives 0 x 0, which matches no expected size.
    if (b.size() < 24) return {0, 0};
    const auto word = [&](std::size_t at) { return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
    return {word(16), word(20)};
}

// The 18-byte header of a w x h 32-bit TGA, without its pixels: enough for
// the layout, not for a frame that is drawn.
std::vector<unsigned char> header_only(int w, int h) {
    // A whole image is built first and then cut, so the header has the same form as in the other
    // fixtures.
    std::vector<unsigned char> b = tga_bytes(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h));
    b.resize(18);
    return b;
}

std::string numbered(std::size_t i) {
    // Room enough for a size_t of 20 digits: with the f, the .tga and the final zero that makes 26
    // characters. Index 7 gives f00007.tga.
    char name[32];
    std::snprintf(name, sizeof name, "f%05zu.tga", i);
    return name;
}

// The static cursors' images are hand-made: 24-bit and colour-mapped ones
// are drawn as they are; a bad colour map gets a placeholder. A file of a
// static cursor named by any other cursor is a generated frame again.
TEST_F(SheetTest, DrawsHandMadeStaticImagesAsTheyAre) {
    const std::vector<std::uint32_t> green = opaque_pixels(5, 4, 0x20a040);
    write_file(dir + "/cursorgrn0.tga", tga_file(5, 4, {10, 24, false, 0, 24, {}, ""}, green));
    const std::vector<std::uint32_t> map = opaque_pixels(6, 1, 0x8030c0);
    std::vector<std::uint32_t> idx;
    for (int i = 0; i < 6 * 3; ++i) idx.push_back(1 + (i * 5) % 6);
    write_file(dir + "/cursorselect0.tga", tga_file(6, 3, {1, 8, true, 1, 24, map, ""}, idx));
    std::vector<std::uint32_t> bad_idx = idx;
    bad_idx[4] = 9;
    write_file(dir + "/cursorselect1.tga", tga_file(6, 3, {1, 8, true, 1, 24, map, ""}, bad_idx));
    const std::vector<std::uint32_t> red = unique_pixels(3, 3, 0xd02010);
    write_file(dir + "/cursorred0.tga", tga_bytes(3, 3, red));
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"cursorgrn", {{-9, 6, "cursorgrn0.tga"}}},
                                 {"cursorselect", {{12, -7, "cursorselect0.tga"}, {12, -7, "cursorselect1.tga"}}},
                                 {"cursorred", {{0, 0, "cursorred0.tga"}}}}));
    const bitmap_ptr sheet =
        run_sheet(3, "cursors-sheet: cursorselect1.tga: colour index 9 is outside the colour map (entries 1 to 6)\n");
    ASSERT_TRUE(sheet);
    ASSERT_EQ(layout.rows.size(), 3u);
    struct drawn {
        const cell_layout& cell;
        const gaf_frame& frame;
        int w, h;
        std::vector<std::uint32_t> argb;
    };
    std::vector<std::uint32_t> mapped;
    for (std::uint32_t i : idx) mapped.push_back(map[i - 1]);
    const std::vector<drawn> images = {
        {layout.rows[0].cells.at(0), file.gadgets[0].frames[0], 5, 4, green},
        {layout.rows[1].cells.at(0), file.gadgets[1].frames[0], 6, 3, mapped},
    };
    for (const drawn& d : images) {
        EXPECT_FALSE(d.cell.placeholder);
        int checked = 0;
        for (int py = 0; py < d.h; ++py)
            for (int px = 0; px < d.w; ++px) {
                int x = 0;
                int y = 0;
                sheet_point(d.cell, d.frame, px, py, x, y);
                if (near_crosshair(d.cell, x, y) || near_crosshair(d.cell, x + 1, y + 1)) continue;
                EXPECT_EQ(sheet_rgb(sheet.get(), x, y), rgb_of_argb(d.argb[py * d.w + px])) << px << "," << py;
                EXPECT_EQ(sheet_rgb(sheet.get(), x + 1, y + 1), rgb_of_argb(d.argb[py * d.w + px]));
                ++checked;
            }
        EXPECT_EQ(checked, d.w * d.h);
    }
    const cell_layout& bad = layout.rows[1].cells.at(1);
    EXPECT_TRUE(bad.placeholder);
    EXPECT_EQ(sheet_rgb(sheet.get(), bad.x, bad.y), rgb_of(placeholder_colour()));
    const cell_layout& plain = layout.rows[2].cells.at(0);
    EXPECT_FALSE(plain.placeholder);
    expect_crosshair(sheet.get(), plain);

    // the same files under other cursors' names: generated frames, checked strictly
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"cursornormal", {{0, 0, "cursorgrn0.tga"}}},
                                 {"alpha", {{0, 0, "cursorselect0.tga"}, {0, 0, "cursorred0.tga"}}}}));
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 3);
    EXPECT_EQ(err,
              "cursors-sheet: cursorgrn0.tga: not a 32-bit TGA image with alpha (24 bits per pixel)\n"
              "cursors-sheet: cursorselect0.tga: TGA with a colour map is not supported\n");
}

// A set too large for 2x at the usual width: more frames to a line first,
// then 1x; every frame still shown, no notice.
TEST_F(SheetTest, LargeSetsTakeWiderLinesThenOneTimes) {
    write_file(dir + "/f.tga", tga_bytes(3, 2, unique_pixels(3, 2, 0x445566)));
    struct size_case {
        std::size_t frames;
        int scale;
        int min_width;
    };
    for (const size_case& c : {size_case{1000, 2, 2000}, size_case{5000, 1, 2000}}) {
        SCOPED_TRACE(c.frames);
        gadget_entry many{"many", {}};
        // The hotspot (60, 50) is far outside a 3 x 2 image, which makes each cell much larger
        // than its picture and fills the sheet with few distinct files.
        for (std::size_t i = 0; i < c.frames; ++i) many.frames.push_back({60, 50, "f.tga"});
        write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "f.tga"}}}, many}));
        std::string err;
        ASSERT_EQ(run_in(dir, sheet_exe(), &err), 0) << err;
        EXPECT_EQ(err, "");
        read_layout();
        EXPECT_EQ(layout.scale, c.scale);
        EXPECT_GE(layout.width, c.min_width);
        EXPECT_LE(layout.height, max_sheet_side);
        EXPECT_LE(static_cast<long long>(layout.width) * layout.height, max_sheet_pixels);
        // Reads the size from the file's header, which spares decoding a sheet of many millions of
        // pixels.
        EXPECT_EQ(png_size(dir + "/cursors-sheet.png"), (std::array<int, 2>{layout.width, layout.height}));
        ASSERT_EQ(layout.rows.size(), 2u);
        EXPECT_EQ(layout.rows[1].cells.size(), c.frames);
        EXPECT_EQ(layout.rows[1].shown.gap, 0u);
        const cell_layout& last = layout.rows[1].cells.back();
        EXPECT_LE(last.x + last.w, layout.width);
        EXPECT_LE(last.y + last.h, layout.height);
    }
}

// Where even 1x does not hold a gadget, its first and last frames are drawn
// around a marked gap, with one notice. The frames left out are never
// decoded when only the sheet is asked for: their files hold only a header.
// A missing one is still reported, as the set is incomplete.
TEST_F(SheetTest, LeavesOutMiddleFramesItCannotHoldAndNeverDecodesThem) {
    constexpr std::size_t frames = 20000;
    gadget_entry many{"many", {}};
    for (std::size_t i = 0; i < frames; ++i) {
        many.frames.push_back({60, 50, numbered(i)});
        write_file(dir + "/" + numbered(i), header_only(3, 2));
    }
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "real.tga"}}}, many}));
    const std::vector<std::uint32_t> real = unique_pixels(3, 2, 0x6a5b4c);
    write_file(dir + "/real.tga", tga_bytes(3, 2, real));
    gaf_read got = read_gaf(read_text(dir + "/cursors.gaf.txt"));
    ASSERT_TRUE(got.problem.empty()) << got.line << ": " << got.problem;
    file = std::move(got.file);
    const sheet_layout planned = layout_sheet(file, view_of_set(file, read_frame_sizes(dir, file)));
    ASSERT_TRUE(planned.fits);
    ASSERT_EQ(planned.rows.size(), 2u);
    const frame_selection shown = planned.rows[1].shown;
    EXPECT_EQ(planned.scale, 1);
    EXPECT_GE(shown.head, 1000u);
    EXPECT_GE(shown.tail, 1000u);
    EXPECT_GT(shown.gap, 0u);
    EXPECT_EQ(shown.head + shown.gap + shown.tail, frames);
    for (std::size_t i = 0; i < frames; ++i)
        if (frame_shown(shown, i)) {
            std::remove((dir + "/" + numbered(i)).c_str());
            ASSERT_EQ(link((dir + "/real.tga").c_str(), (dir + "/" + numbered(i)).c_str()), 0);
        }

    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe() + " -o cursors-sheet.png", &err), 0) << err;
    const std::string notice = "cursors-sheet: cursors-sheet.png: frames left out to keep the sheet within 16000 "
                               "pixels each way (the first and last of each cursor are shown): many " +
                               std::to_string(shown.gap) + " of 20000\n";
    EXPECT_EQ(err, notice);
    const bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->w, planned.width);
    EXPECT_EQ(sheet->h, planned.height);
    EXPECT_LE(sheet->w, 16000);
    EXPECT_LE(sheet->h, 16000);
    const row_layout& row = planned.rows[1];
    ASSERT_EQ(row.cells.size(), shown.head + shown.tail);
    EXPECT_EQ(row.cells[shown.head - 1].frame, shown.head - 1);
    EXPECT_EQ(row.cells[shown.head].frame, shown.head + shown.gap);
    EXPECT_EQ(row.cells.back().frame, frames - 1);
    for (const cell_layout* cell : {&row.cells.front(), &row.cells[shown.head - 1], &row.cells[shown.head],
                                    &row.cells.back()}) {
        int x = 0;
        int y = 0;
        sheet_point(*cell, file.gadgets[1].frames[cell->frame], 2, 1, x, y, planned.scale);
        const std::uint32_t p = real[5];
        const rgb under = rgb_of(checker_at(*cell, x, y));
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sheet_rgb(sheet.get(), x, y)[ch],
                        (rgb_of_argb(p)[ch] * (p >> 24) + under[ch] * (255 - (p >> 24))) / 255.0, 1.0);
    }
    // the gap: after the last head frame, its dashed edge in the gap colour
    const gap_layout& gap = row.gap;
    EXPECT_TRUE(gap.y > row.cells[shown.head - 1].y || gap.x > row.cells[shown.head - 1].x);
    EXPECT_EQ(sheet_rgb(sheet.get(), gap.x, gap.y), rgb_of(gap_colour()));
    EXPECT_EQ(sheet_rgb(sheet.get(), gap.x + gap.w - 1, gap.y + gap.h - 1), rgb_of(gap_colour()));
    EXPECT_NE(sheet_rgb(sheet.get(), gap.x + 5, gap.y), rgb_of(gap_colour()));

    const std::string lost = numbered(shown.head + shown.gap / 2);
    std::remove((dir + "/" + lost).c_str());
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o cursors-sheet.png", &err), 3);
    EXPECT_EQ(err, "cursors-sheet: " + lost + ": No such file or directory\n" + notice);
}

// One gadget of 4096-pixel-tall frames: 270 000 of them, more than a
// description may hold, its natural height far past what an int holds; and
// the most a description may give one gadget, through the program. The
// layout still comes out within the limits, and the sheet is drawn at it.
TEST_F(SheetTest, LayoutArithmeticDoesNotOverflow) {
    std::vector<std::uint32_t> column;
    for (int y = 0; y < 4096; ++y) column.push_back(0xff000000u | static_cast<std::uint32_t>(y * 977));
    write_file(dir + "/tall.tga", tga_bytes(1, 4096, column));
    for (const int frames : {270000, max_gaf_frames_per_gadget}) {
        SCOPED_TRACE(frames);
        file = {"cursors.gaf", {{1, "tall", {}}}};
        for (int i = 0; i < frames; ++i) file.gadgets[0].frames.push_back({i, 0, 0, "tall.tga"});
        images = read_frame_sizes(dir, file);
        const sheet_layout planned = layout_sheet(file, view_of_set(file, images));
        ASSERT_TRUE(planned.fits);
        EXPECT_LE(planned.width, max_sheet_side);
        EXPECT_LE(planned.height, max_sheet_side);
        const row_layout& row = planned.rows.at(0);
        EXPECT_EQ(row.cells.size() + row.shown.gap, static_cast<std::size_t>(frames));
        EXPECT_GE(row.cells.size(), 2u);
        for (const cell_layout& cell : row.cells) {
            EXPECT_GE(cell.y, 0);
            EXPECT_LE(cell.y + cell.h, planned.height);
            EXPECT_LE(cell.x + cell.w, planned.width);
        }
        const std::vector<frame_selection> shown = sheet_frames(file, view_of_set(file, images));
        load_images(dir, file, shown, images);
        const sheet_written written = write_sheet(file, view_of_set(file, images, shown), images, dir + "/s.png",
                                                  std::filesystem::canonical(dir).filename().string());
        EXPECT_EQ(written.problem, "");
        EXPECT_EQ(written.notice.rfind("frames left out", 0), 0u) << written.notice;
        EXPECT_EQ(png_size(dir + "/s.png"), (std::array<int, 2>{planned.width, planned.height}));
    }
    write_file(dir + "/cursors.gaf.txt", description_text(file));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe() + " -o cursors-sheet.png", &err, 120), 0) << err;
    EXPECT_EQ(err.rfind("cursors-sheet: cursors-sheet.png: frames left out", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(read_bytes(dir + "/cursors-sheet.png"), read_bytes(dir + "/s.png"));
}

// Empty cursors, each a label 16 pixels tall and 18 apart, under a header
// of 54: 468 of them make a sheet 15 972 pixels tall, 469 one of 16 006,
// past the limit by less than the margin. The limit holds for the whole sheet, however many cursors
// (more than a description may have here, laid out as they are).
TEST_F(SheetTest, TheLimitHoldsForTheWholeSheet) {
    struct empty_case {
        int cursors;
        bool fits;
    };
    for (const empty_case c : {empty_case{468, true}, empty_case{469, false}, empty_case{470, false},
                               empty_case{2000, false}, empty_case{300000, false}}) {
        SCOPED_TRACE(c.cursors);
        file = {"cursors.gaf", {}};
        for (int g = 1; g <= c.cursors; ++g) file.gadgets.push_back({g, "c" + std::to_string(g), {}});
        const sheet_layout planned = layout_sheet(file, view_of_set(file, images));
        EXPECT_EQ(planned.fits, c.fits) << planned.width << " x " << planned.height;
        if (!planned.fits) continue;
        EXPECT_EQ(planned.height, 2 * 12 + 54 + 16 * c.cursors + 18 * (c.cursors - 1));
        EXPECT_LE(planned.height, max_sheet_side);
    }
}

// Through the program: the sheet within the limit is written at its size;
// one past it is refused and the earlier sheet kept, the page still
// written; a description of more cursors than it may hold is refused at
// its line, and nothing is written.
TEST_F(SheetTest, RefusesEmptyCursorsPastTheLimitAndKeepsTheEarlierSheet) {
    const std::vector<unsigned char> earlier = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
    const std::string too_large = "cursors-sheet: cursors-sheet.png: the sheet would be too large (more than 16000 "
                                  "pixels each way or 67108864 pixels, even at 1x with frames left out)\n";
    struct run_case {
        int cursors;
        int status;
        std::string err;
        int height;  // of the sheet written; 0: the earlier one kept
        bool page;
    };
    const std::vector<run_case> cases = {
        {468, 0, "", 15972, true},
        {469, 1, too_large, 0, true},
        {1000, 1, too_large, 0, true},
        {1001, 1,
         "cursors-sheet: cursors.gaf.txt:4: expected a gadget count from 0 to 1000 after \"entries=\"\n", 0,
         false},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.cursors);
        std::vector<gadget_entry> empty;
        for (int g = 1; g <= c.cursors; ++g) empty.push_back({"c" + std::to_string(g), {}});
        write_file(dir + "/cursors.gaf.txt", description_of(empty));
        write_file(dir + "/cursors-sheet.png", earlier);
        std::filesystem::remove(dir + "/cursors-preview.html");
        std::string err;
        EXPECT_EQ(run_in(dir, sheet_exe(), &err), c.status);
        EXPECT_EQ(err, c.err);
        if (c.height > 0)
            EXPECT_EQ(png_size(dir + "/cursors-sheet.png")[1], c.height);
        else
            EXPECT_EQ(read_bytes(dir + "/cursors-sheet.png"), earlier);
        EXPECT_EQ(file_exists(dir + "/cursors-preview.html"), c.page);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
                  c.page ? 3 : 2);
    }
}

// A cursor's frames wrap into lines of equal length (8 frames that 7 would
// fill a line with: 4 + 4); a static cursor is marked after its label; the
// legend of the hotspot's mark heads the sheet; the text is 16 pixels high.
TEST_F(SheetTest, EqualLinesStaticCursorsMarkedAndALegend) {
    write_file(dir + "/w.tga", tga_bytes(77, 5, unique_pixels(77, 5, 0x2b3c4d)));
    write_file(dir + "/g.tga", tga_bytes(6, 9, unique_pixels(6, 9, 0x5a6b7c)));
    std::vector<frame_entry> eight;
    for (int i = 0; i < 8; ++i) eight.push_back({i, 2, "w.tga"});
    write_file(dir + "/cursors.gaf.txt", description_of({{"wide", eight}, {"cursorgrn", {{0, 0, "g.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe(), &err), 0) << err;
    const bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
    ASSERT_TRUE(sheet);
    read_layout();
    std::map<int, int> per_line;
    for (const cell_layout& cell : layout.rows[0].cells) ++per_line[cell.y];
    EXPECT_EQ(per_line.size(), 2u);
    for (const auto& [y, n] : per_line) EXPECT_EQ(n, 4) << y;
    // the static tag's box right after the label, on the static row only
    const auto tag_at = [&](const row_layout& row) {
        return sheet_rgb(sheet.get(), row.label_x + sheet_text_width(row.label) + 13, row.label_y + 1);
    };
    EXPECT_EQ(tag_at(layout.rows[1]), rgb_of(makeacol32(60, 64, 76, 255)));
    EXPECT_NE(tag_at(layout.rows[0]), rgb_of(makeacol32(60, 64, 76, 255)));
    // the legend's sample of the hotspot's mark, above the first row
    EXPECT_EQ(sheet_rgb(sheet.get(), 27, 45), rgb_of(hotspot_colour()));
    EXPECT_LT(45, layout.rows[0].top);
    EXPECT_EQ(sheet_text_width("0"), 16);
}

// A label wider than any sheet is cut to fit, ending in "...": the name is
// no reason to refuse the sheet. A name as long as a description may have
// is drawn whole.
TEST_F(SheetTest, CutsALabelTooWideForAnySheet) {
    write_file(dir + "/f.tga", tga_bytes(3, 2, unique_pixels(3, 2, 0x1f2e3d)));
    const std::string longest(max_gaf_name_length, 'm');
    const std::string wider(2500, 'w');
    file = {"cursors.gaf", {{1, longest, {{0, 1, 1, "f.tga"}}}, {2, wider, {{0, 0, 0, "f.tga"}, {1, 2, 1, "f.tga"}}}}};
    images = read_frame_sizes(dir, file);
    load_images(dir, file, every_frame(file), images);
    const set_view view = view_of_set(file, images);
    layout = layout_sheet(file, view);
    ASSERT_TRUE(layout.fits);
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(layout.rows[0].label, "1  " + longest + "  1 frame");
    const std::string& cut = layout.rows[1].label;
    EXPECT_EQ(cut.substr(0, 3 + 100), "2  " + wider.substr(0, 100));
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(sheet_text_width(cut), max_sheet_side - 24);
    EXPECT_GT(layout.width, max_sheet_side - 24);
    EXPECT_LE(layout.width, max_sheet_side);
    const sheet_written written = write_sheet(file, view, images, dir + "/s.png");
    EXPECT_EQ(written.problem, "");
    const bitmap_ptr sheet = read_png(dir + "/s.png");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->w, layout.width);
    EXPECT_EQ(sheet->h, layout.height);
    // the label's last dot drawn near the right margin, nothing past it
    const int label_end = layout.rows[1].label_x + sheet_text_width(cut);
    const rgb label_colour = rgb_of(makeacol32(236, 238, 242, 255));
    bool drawn_near_end = false;
    for (int x = label_end - 16; x < label_end; ++x)
        for (int y = 0; y < 16; ++y)
            drawn_near_end = drawn_near_end || sheet_rgb(sheet.get(), x, layout.rows[1].label_y + y) == label_colour;
    EXPECT_TRUE(drawn_near_end);
}

// Bitmaps are made only of a size their bytes can be counted in: none of a
// side under 1 or of more bytes than the largest sheet.
TEST(NewBitmap, MakesOnlyWhatItsBytesCanBeCountedIn) {
    struct size_case {
        int w, h;
        bool made;
    };
    // The refused sizes are picked for products that mislead. -2 x -3 gives a positive 6, and 8192
    // x 8193 is one row past 67108864 pixels. 176 x 7800006 fits an int as pixels but not as
    // bytes, 5 491 204 224 at 4 each, and 46341 is the smallest side whose square overflows an
    // int.
    for (const size_case c : {size_case{3, 5, true}, size_case{0, 5, false}, size_case{3, 0, false},
                              size_case{-2, -3, false}, size_case{8192, 8193, false}, size_case{176, 7800006, false},
                              size_case{46341, 46341, false}, size_case{2147483647, 2147483647, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const bitmap_ptr bmp = new_bitmap(c.w, c.h);
        ASSERT_EQ(bmp != nullptr, c.made);
        if (!bmp) continue;
        EXPECT_EQ(bmp->w, c.w);
        EXPECT_EQ(bmp->h, c.h);
        EXPECT_EQ(bitmap_color_depth(bmp.get()), 32);
        EXPECT_TRUE(is_memory_bitmap(bmp.get()));
    }
}

// A set that fits in no sheet, not even with frames left out, is refused
// and an earlier sheet stays as it was.
TEST_F(SheetTest, RefusesASetNoSheetCanHoldAndKeepsTheEarlierSheet) {
    write_file(dir + "/tall.tga", header_only(1, 4096));
    std::vector<gadget_entry> gadgets;
    // Each cursor has a single frame, so there is none to leave out, and 22 * 4096 = 90112 pixels
    // exceed the limit even at 1x. Headers are enough for the files, as the set is refused before
    // a frame is drawn.
    for (int g = 0; g < 22; ++g) gadgets.push_back({"g" + std::to_string(g), {{0, 0, "tall.tga"}}});
    write_file(dir + "/cursors.gaf.txt", description_of(gadgets));
    const std::vector<unsigned char> earlier = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
    write_file(dir + "/cursors-sheet.png", earlier);
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o cursors-sheet.png", &err), 1);
    EXPECT_EQ(err,
              "cursors-sheet: cursors-sheet.png: the sheet would be too large (more than 16000 pixels each way or "
              "67108864 pixels, even at 1x with frames left out)\n");
    EXPECT_EQ(read_bytes(dir + "/cursors-sheet.png"), earlier);
    // tall.tga, the description and the earlier sheet, with nothing left over from the refused
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
}

// The budget is the number of frames that may be shown. With an odd budget the extra frame goes to
// the head: 6 frames at budget 5 give 3 shown, 1 left out, 2 shown. The first and last frames stay
// whatever the budget, so 3 frames at budget 0 still show two, and 2 frames lose none.
TEST(FrameElision, ShowsAllThatFitElseHalfFromEachEnd) {
    struct elision_case {
        std::size_t count, budget;
        frame_selection expected;
    };
    const std::vector<elision_case> cases = {
        {0, 0, {0, 0, 0}},      {1, 0, {1, 0, 0}},        {2, 0, {2, 0, 0}},      {3, 0, {1, 1, 1}},
        {3, 2, {1, 1, 1}},      {5, 5, {5, 0, 0}},        {5, 9, {5, 0, 0}},      {6, 5, {3, 1, 2}},
        {7, 4, {2, 3, 2}},      {24576, 200, {100, 24376, 100}}, {270000, 7, {4, 269993, 3}},
    };
    for (const elision_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of budget " + std::to_string(c.budget));
        const frame_selection s = select_frames(c.count, c.budget);
        EXPECT_EQ(s.head, c.expected.head);
        EXPECT_EQ(s.gap, c.expected.gap);
        EXPECT_EQ(s.tail, c.expected.tail);
        std::size_t shown = 0;
        // Counts frame by frame, which ties frame_shown() to the numbers of the selection.
        for (std::size_t i = 0; i < c.count; ++i) shown += frame_shown(s, i);
        EXPECT_EQ(shown, s.head + s.tail);
        if (c.count > 0) {
            EXPECT_TRUE(frame_shown(s, 0));
            EXPECT_TRUE(frame_shown(s, c.count - 1));
        }
        if (s.gap > 0) {
            // The gap starts at index head and ends just before head + gap; both ends are checked,
            // with the first frame of the tail after them.
            EXPECT_FALSE(frame_shown(s, s.head));
            EXPECT_FALSE(frame_shown(s, s.head + s.gap - 1));
            EXPECT_TRUE(frame_shown(s, s.head + s.gap));
        }
    }
}

}  // namespace
