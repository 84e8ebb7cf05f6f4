#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "fixtures.h"
#include "gaf_reader.h"
#include "png_decode.h"

namespace {

struct frame_spec {
    int x_pos;
    int y_pos;
    std::string filename;
};

struct gadget_spec {
    std::string name;
    std::vector<frame_spec> frames;
};

std::string description_text(const std::vector<gadget_spec>& gadgets) {
    std::string t = "[gadget0]\n{\n    filename=cursors.gaf;\n    entries=" + std::to_string(gadgets.size()) + ";\n}\n";
    for (std::size_t g = 0; g < gadgets.size(); ++g) {
        t += "[gadget" + std::to_string(g + 1) + "]\n{\n    frames=" + std::to_string(gadgets[g].frames.size()) +
             ";\n    name=" + gadgets[g].name + ";\n";
        for (std::size_t i = 0; i < gadgets[g].frames.size(); ++i) {
            const frame_spec& f = gadgets[g].frames[i];
            t += "    [frame" + std::to_string(i) + "]\n    {\n        XPos=" + std::to_string(f.x_pos) +
                 ";\n        YPos=" + std::to_string(f.y_pos) + ";\n        filename=" + f.filename + ";\n    }\n";
        }
        t += "}\n";
    }
    return t;
}

// Pixels of a w x h test image, no two alike, alpha from 40 up.
std::vector<std::uint32_t> unique_pixels(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> p;
    for (int i = 0; i < w * h; ++i)
        p.push_back(((40u + 9u * i) << 24) | ((seed + 31u * i) & 0xffffffu));
    return p;
}

using rgb = std::array<int, 3>;

rgb rgb_of(int colour) { return {getr32(colour), getg32(colour), getb32(colour)}; }

rgb rgb_of_argb(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 255), static_cast<int>((argb >> 8) & 255), static_cast<int>(argb & 255)};
}

rgb sheet_rgb(BITMAP* sheet, int x, int y) {
    const int depth = bitmap_color_depth(sheet);
    const int c = getpixel(sheet, x, y);
    return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}

// The sheet point of image pixel (px, py), hotspot-aligned in its cell.
void sheet_point(const cell_layout& cell, const gaf_frame& frame, int px, int py, int& x, int& y) {
    x = cell.hot_x + sheet_scale * (px - frame.x_pos);
    y = cell.hot_y + sheet_scale * (py - frame.y_pos);
}

// Whether (x, y) is in the bands the crosshair of the cell draws on.
bool near_crosshair(const cell_layout& cell, int x, int y) {
    const int dx = x - cell.hot_x;
    const int dy = y - cell.hot_y;
    return (dy >= -1 && dy <= 2 && dx >= -9 && dx <= 10) || (dx >= -1 && dx <= 2 && dy >= -9 && dy <= 10);
}

class SheetTest : public testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    bitmap_ptr read_png(const std::string& path) { return bitmap_ptr(load_png_bitmap(path)); }

    // The description and layout as the sheet program reads and lays them out.
    void read_layout() {
        gaf_error error;
        ASSERT_TRUE(read_gaf(read_text(dir + "/cursors.gaf.txt"), file, error)) << error.message;
        std::ostringstream quiet;
        images = load_frame_images(dir, file, quiet);
        layout = layout_sheet(file, images);
    }

    void expect_crosshair(BITMAP* sheet, const cell_layout& cell) {
        const rgb magenta = rgb_of(hotspot_colour());
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x + 6, cell.hot_y), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x + 1, cell.hot_y + 6), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x - 5, cell.hot_y + 1), magenta);
        EXPECT_EQ(sheet_rgb(sheet, cell.hot_x, cell.hot_y - 5), magenta);
    }

    std::string dir;
    gaf_file file;
    frame_images images;
    sheet_layout layout{};
};

std::string sheet_exe() { return CURSORS_SHEET_EXE; }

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
               description_text({{"alpha", {{1, 2, "a0.tga"}, {-9, 6, "a1.tga"}}}, {"beta", {{200, -100, "b0.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe(), &err), 0) << err;
    EXPECT_EQ(err, "");
    const bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
    ASSERT_TRUE(sheet);
    read_layout();
    EXPECT_EQ(sheet->w, layout.width);
    EXPECT_EQ(sheet->h, layout.height);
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
               description_text({{"gamma", {{1, 1, "ok.tga"}, {0, 0, "missing.tga"}, {0, 0, "broken.tga"},
                                            {0, 0, "missing.tga"}}},
                                 {"delta", {{0, 0, "flat.tga"}}}}));
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 2);
    EXPECT_EQ(err,
              "cursors-sheet: missing.tga: No such file or directory\n"
              "cursors-sheet: broken.tga: not a TGA image (file too short)\n"
              "cursors-sheet: flat.tga: not a 32-bit TGA image with alpha (24 bits per pixel)\n");
    const bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
    ASSERT_TRUE(sheet);
    read_layout();
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(sheet->w, layout.width);
    EXPECT_EQ(sheet->h, layout.height);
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
    const std::string other = make_temp_dir();
    EXPECT_EQ(run_in(other, sheet_exe() + " '" + dir + "' -o '" + other + "/s.png'", &err), 2);
    EXPECT_EQ(err.substr(0, err.find('\n')), "cursors-sheet: " + dir + "/missing.tga: No such file or directory");
    EXPECT_TRUE(file_exists(other + "/s.png"));
    std::filesystem::remove_all(other);
}

TEST_F(SheetTest, StopsOnAMalformedDescriptionWithoutWritingASheet) {
    write_file(dir + "/cursors.gaf.txt", std::string("[gadget0]\n(\n"));
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 1);
    EXPECT_EQ(err, "cursors.gaf.txt:2: expected \"{\", found \"(\"\n");
    EXPECT_FALSE(file_exists(dir + "/cursors-sheet.png"));

    write_file(dir + "/cursors.gaf.txt", description_text({{"one", {{0, 0, "../one.tga"}}}}));
    EXPECT_EQ(run_in(dir, sheet_exe(), &err), 1);
    EXPECT_EQ(err.rfind("cursors.gaf.txt:14: expected a bare file name", 0), 0u) << err;
    EXPECT_FALSE(file_exists(dir + "/cursors-sheet.png"));
}

TEST_F(SheetTest, CommandLine) {
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe() + " --help", &err), 0);
    EXPECT_EQ(err, "");
    struct bad_call {
        std::string args;
        std::string first_line;
    };
    const std::vector<bad_call> calls = {
        {"-x", "cursors-sheet: unknown option -x"},
        {"-o", "cursors-sheet: -o needs a file name"},
        {"a b", "cursors-sheet: only one folder can be given"},
        {"", "cursors-sheet: cursors.gaf.txt: No such file or directory"},
        {"nowhere", "cursors-sheet: nowhere/cursors.gaf.txt: No such file or directory"},
    };
    for (const bad_call& call : calls) {
        EXPECT_EQ(run_in(dir, sheet_exe() + " " + call.args, &err), 1) << call.args;
        EXPECT_EQ(err.substr(0, err.find('\n')), call.first_line);
    }
    write_file(dir + "/cursors.gaf.txt", description_text({}));
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o /nonexistent/s.png", &err), 1);
    EXPECT_EQ(err.rfind("cursors-sheet: /nonexistent/s.png: cannot be written", 0), 0u) << err;
    EXPECT_EQ(run_in(dir, sheet_exe() + " -o s.png .", &err), 0) << err;
    EXPECT_TRUE(file_exists(dir + "/s.png"));
}

// A whole run on the default sprites: every one of the 22 cursors has its
// row, every frame its image and a marked hotspot, the teleport row wraps.
TEST_F(SheetTest, SheetOfAWholeRunOnTheDefaultSprites) {
    std::string err;
    ASSERT_EQ(run_in(dir, std::string(MAKE_SPRITES_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir, CURSORS_EXE, &err), 0) << err;
    ASSERT_EQ(run_in(dir, sheet_exe(), &err), 0) << err;
    EXPECT_EQ(err, "");
    const bitmap_ptr sheet = read_png(dir + "/cursors-sheet.png");
    ASSERT_TRUE(sheet);
    read_layout();
    EXPECT_EQ(sheet->w, layout.width);
    EXPECT_EQ(sheet->h, layout.height);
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

}  // namespace
