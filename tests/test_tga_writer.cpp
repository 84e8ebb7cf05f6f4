#include <allegro.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/tga_writer.h"

namespace {

struct box {
    const char* what;
    int x, y, w, h;
};

// The encoder against the library's writer it replaces, on boxes of a canvas
// in which no two pixels are alike, some fully transparent.
class TgaWriter : public canvas_test {
protected:
    std::vector<unsigned char> library_bytes(int x, int y, int w, int h) {
        const temp_folder dir_folder;
        const std::string& dir = dir_folder.path;
        const std::string path = dir + "/library.tga";
        BITMAP* sub = create_sub_bitmap(canvas, x, y, w, h);
        EXPECT_EQ(save_bitmap(path.c_str(), sub, nullptr), 0);
        destroy_bitmap(sub);
        std::vector<unsigned char> bytes = read_bytes(path);
        return bytes;
    }
    void expect_library_bytes();
    std::vector<unsigned char> own_bytes(int x, int y, int w, int h) {
        std::vector<unsigned char> bytes = {0xee};  // what was there before stays
        encode_tga(canvas, x, y, w, h, bytes);
        EXPECT_EQ(bytes[0], 0xee);
        return std::vector<unsigned char>(bytes.begin() + 1, bytes.end());
    }
};

TEST_F(TgaWriter, WritesTheLibrarysBytes) { expect_library_bytes(); }

// Another driver may keep the channels in another order; the bytes written
// stay those of the library's writer.
TEST_F(TgaWriter, WritesTheLibrarysBytesInAnotherPixelLayout) {
    const int r = _rgb_r_shift_32, g = _rgb_g_shift_32, b = _rgb_b_shift_32, a = _rgb_a_shift_32;
    _rgb_r_shift_32 = 0;
    _rgb_g_shift_32 = 16;
    _rgb_b_shift_32 = 24;
    _rgb_a_shift_32 = 8;
    expect_library_bytes();
    _rgb_r_shift_32 = r;
    _rgb_g_shift_32 = g;
    _rgb_b_shift_32 = b;
    _rgb_a_shift_32 = a;
}

void TgaWriter::expect_library_bytes() {
    BITMAP* pattern = own(make_fixture(128, 128, 5));
    blit(pattern, canvas, 0, 0, 0, 0, 128, 128);
    // A transparent band with colour bits, and one wholly clear pixel.
    for (int x = 0; x < 128; ++x) putpixel(canvas, x, 40, makeacol(x, 255 - x, 3, 0));
    putpixel(canvas, 9, 9, 0);
    const box cases[] = {
        {"whole canvas", 0, 0, 128, 128},   {"odd box", 3, 17, 57, 31},     {"one column", 127, 2, 1, 77},
        {"one row", 0, 127, 128, 1},        {"one pixel", 70, 50, 1, 1},    {"transparent row", 5, 40, 19, 1},
        {"clear pixel", 9, 9, 1, 1},        {"across the band", 11, 38, 6, 5},
    };
    for (const box& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(own_bytes(c.x, c.y, c.w, c.h), library_bytes(c.x, c.y, c.w, c.h));
    }
}

TEST_F(TgaWriter, HeaderRowsAndChannels) {
    putpixel(canvas, 20, 30, makeacol(1, 2, 3, 4));
    putpixel(canvas, 22, 31, makeacol(5, 6, 7, 0));
    const std::vector<unsigned char> bytes = own_bytes(20, 30, 3, 2);
    const std::vector<unsigned char> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 8};
    ASSERT_EQ(bytes.size(), 18u + 4 * 3 * 2);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 18), header);
    // Bottom row first: (22, 31) is its last pixel; (20, 30) opens the top row.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 26, bytes.begin() + 30), (std::vector<unsigned char>{7, 6, 5, 0}));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 30, bytes.begin() + 34), (std::vector<unsigned char>{3, 2, 1, 4}));
    // Without any alpha the descriptor claims no alpha bits.
    EXPECT_EQ(own_bytes(20, 30, 2, 2)[17], 8);
    EXPECT_EQ(own_bytes(22, 31, 1, 1)[17], 0);
}

}  // namespace
