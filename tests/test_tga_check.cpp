/*
 * Tests a check of TGA bytes and a file loader for 32-bit true-colour images. The byte tests build
 * a small valid image in memory, spoil a few bytes and look for the wanted words in the message of
 * check_tga_bytes, where an empty string means accepted. The TgaLoad tests write such images to a
 * temporary directory and call load_checked_tga, which gives a bitmap, or a null pointer with the
 * reason in problem. Both groups share the 3 x 2 picture in pixels and the packets of rle_3x2.
 */
#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "formats/tga_check.h"

namespace {

// A 3 x 2 image with no two pixels alike.
const std::vector<std::uint32_t> pixels = {0xff102030, 0x80405060, 0x01708090,
                                           0x7fa0b0c0, 0xfed0e0f0, 0x10203040};

// The image is 41 bytes: an 18-byte header, then packets that start at offsets 18, 23 and 28. The
// top bit of a packet byte marks a run and the low seven bits hold the pixel count less one, so
// 0x81 is a run of 2. Other tests overwrite bytes 18 and 28, so keep these offsets when changing
// the body.
std::vector<unsigned char> rle_3x2() {
    std::vector<unsigned char> d = tga_bytes(3, 2, {});
    d[2] = 10;
    // Row 0: a run of 2 and one raw pixel; row 1: three raw pixels.
    const unsigned char body[] = {0x81, 1, 2, 3, 255, 0x00, 4, 5, 6, 128,
                                  0x02, 7, 8, 9, 1, 10, 11, 12, 2, 13, 14, 15, 3};
    d.insert(d.end(), std::begin(body), std::end(body));
    return d;
}

struct bad_case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> spoil;
    const char* problem;
};

TEST(TgaCheck, RefusesWhatTheLoaderCannotReadSafely) {
    // Sizes are little-endian, so 0x01 and 0x10 in bytes 12 and 13 make a width of 0x1001, or
    // 4097, one past the limit. In the image ID case the four ID bytes move the pixels to offset
    // 22, and their 24 bytes no longer fit in a file cut to 39.
    const bad_case cases[] = {
        {"short header", [](auto& d) { d.resize(17); }, "file too short"},
        {"colour map", [](auto& d) { d[1] = 1; d[5] = 0x01; d[6] = 0x04; }, "colour map"},
        {"colour-mapped type", [](auto& d) { d[2] = 1; }, "type 1"},
        {"grey type", [](auto& d) { d[2] = 3; }, "type 3"},
        {"24 bits", [](auto& d) { d[16] = 24; }, "24 bits per pixel"},
        {"16 bits", [](auto& d) { d[16] = 16; }, "16 bits per pixel"},
        {"right to left", [](auto& d) { d[17] |= 0x10; }, "right-to-left"},
        {"zero width", [](auto& d) { d[12] = 0; }, "bad TGA size 0 x 2"},
        {"zero height", [](auto& d) { d[14] = 0; }, "bad TGA size 3 x 0"},
        {"too wide", [](auto& d) { d[12] = 0x01; d[13] = 0x10; }, "bad TGA size 4097 x 2"},
        {"huge", [](auto& d) { d[12] = d[13] = d[14] = d[15] = 0xff; }, "bad TGA size 65535 x 65535"},
        {"truncated raw", [](auto& d) { d.pop_back(); }, "pixel data ends early"},
        {"image ID past the end", [](auto& d) { d[0] = 4; d.resize(d.size() - 3); }, "pixel data ends early"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> d = tga_bytes(3, 2, pixels);
        c.spoil(d);
        EXPECT_NE(check_tga_bytes(d).find(c.problem), std::string::npos) << check_tga_bytes(d);
    }
}

TEST(TgaCheck, RefusesRunLengthPacketsOutsideRowOrFile) {
    // Rows are three pixels wide, so 0x83, a run of 4, and 0x03, four raw pixels, both pass the
    // row end. Cutting at 28 keeps row 0 whole and drops the packet of row 1.
    const bad_case cases[] = {
        {"run crosses row end", [](auto& d) { d[18] = 0x83; }, "crosses a row end"},
        {"raw packet crosses row end", [](auto& d) { d[28] = 0x03; }, "crosses a row end"},
        {"packet data cut", [](auto& d) { d.pop_back(); }, "ends early"},
        {"packets missing", [](auto& d) { d.resize(28); }, "ends early"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> d = rle_3x2();
        c.spoil(d);
        EXPECT_NE(check_tga_bytes(d).find(c.problem), std::string::npos) << check_tga_bytes(d);
    }
}

// Another format's data under a .tga name is named by its signature; bytes
// that only begin like one are judged as TGA data.
TEST(TgaCheck, NamesOtherImageFormats) {
    const auto bytes = [](const std::string& head, std::size_t size) {
        std::vector<unsigned char> d(head.begin(), head.end());
        d.resize(size, 0);
        return d;
    };
    const std::pair<std::vector<unsigned char>, const char*> cases[] = {
        {bytes("\x89PNG\r\n\x1a\n", 40), "a PNG image, not TGA data"},
        {bytes("\xff\xd8\xff", 40), "a JPEG image, not TGA data"},
        {bytes("GIF87a", 40), "a GIF image, not TGA data"},
        {bytes("GIF89a", 40), "a GIF image, not TGA data"},
        {bytes("BM", 14), "a BMP image, not TGA data"},
        {bytes(std::string("RIFF\0\0\0\0WEBP", 12), 40), "a WebP image, not TGA data"},
        {bytes("BM", 13), "not a TGA image (file too short)"},
        {bytes(std::string("RIFF\0\0\0\0WAVE", 12), 40), "TGA with a colour map is not supported"},
        {bytes("\x89PNG", 40), "TGA with a colour map is not supported"},
    };
    for (const auto& [data, problem] : cases) EXPECT_EQ(check_tga_bytes(data), problem);
}

TEST(TgaCheck, AcceptsValidVariants) {
    std::vector<unsigned char> with_id = tga_bytes(3, 2, pixels);
    // Byte 0 must agree with the number of ID bytes put in after the header, or the pixels would
    // be read from the wrong place.
    with_id[0] = 3;
    with_id.insert(with_id.begin() + 18, {'a', 'b', 'c'});
    std::vector<unsigned char> with_footer = tga_bytes(3, 2, pixels);
    with_footer.insert(with_footer.end(), 26, 'x');
    std::vector<unsigned char> bottom_up = tga_bytes(3, 2, pixels);
    bottom_up[17] = 0x08;
    std::vector<unsigned char> no_alpha_bits = tga_bytes(3, 2, pixels);
    // The top-origin bit stays set while the low four bits, the count of alpha bits, become 0.
    no_alpha_bits[17] = 0x20;
    for (const auto& d : {tga_bytes(3, 2, pixels), with_id, with_footer, bottom_up, no_alpha_bits, rle_3x2()})
        EXPECT_EQ(check_tga_bytes(d), "");
}

// Gives each test its own directory; googletest runs TearDown after a failed ASSERT too, so the
// files are removed then as well.
class TgaLoad : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

TEST_F(TgaLoad, LoadsExactPixelsOfBothOrigins) {
    std::vector<unsigned char> top = tga_bytes(3, 2, pixels);
    std::vector<unsigned char> bottom = top;
    bottom[17] = 0x08;  // rows stored bottom row first
    write_file(dir_ + "/top.tga", top);
    write_file(dir_ + "/bottom.tga", bottom);
    std::string problem;
    BITMAP* a = load_checked_tga(dir_ + "/top.tga", problem);
    ASSERT_NE(a, nullptr) << problem;
    BITMAP* b = load_checked_tga(dir_ + "/bottom.tga", problem);
    ASSERT_NE(b, nullptr) << problem;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Packed as 0xAARRGGBB: 0x80405060 is red 0x40, green 0x50 and blue 0x60 with alpha
            // 0x80.
            const std::uint32_t p = pixels[y * 3 + x];
            EXPECT_EQ(getpixel(a, x, y), makeacol((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24));
            EXPECT_EQ(getpixel(b, x, 1 - y), getpixel(a, x, y));
        }
    destroy_bitmap(a);
    destroy_bitmap(b);
}

TEST_F(TgaLoad, LoadsRunLengthEncodedPixels) {
    write_file(dir_ + "/rle.tga", rle_3x2());
    std::string problem;
    BITMAP* b = load_checked_tga(dir_ + "/rle.tga", problem);
    ASSERT_NE(b, nullptr) << problem;
    // The file holds blue, green, red, alpha, so the bytes 1, 2, 3, 255 become red 3, green 2,
    // blue 1.
    EXPECT_EQ(getpixel(b, 0, 0), makeacol(3, 2, 1, 255));
    EXPECT_EQ(getpixel(b, 1, 0), makeacol(3, 2, 1, 255));
    EXPECT_EQ(getpixel(b, 2, 0), makeacol(6, 5, 4, 128));
    EXPECT_EQ(getpixel(b, 0, 1), makeacol(9, 8, 7, 1));
    EXPECT_EQ(getpixel(b, 2, 1), makeacol(15, 14, 13, 3));
    destroy_bitmap(b);
}

TEST_F(TgaLoad, NamesWhatIsWrongWithTheFile) {
    write_file(dir_ + "/grey.tga", [] {
        auto d = tga_bytes(3, 2, pixels);
        d[16] = 8;
        return d;
    }());
    ASSERT_EQ(system(("mkdir '" + dir_ + "/folder.tga'").c_str()), 0);
    // Even at five bytes a pixel, a packet byte and four of colour, 4096 x 4096 pixels take 80
    // MiB, so 82 MiB is more than the largest image needs.
    ASSERT_EQ(system(("truncate -s 82M '" + dir_ + "/huge.tga'").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"/missing.tga", "No such file or directory"},
        {"/folder.tga", "not a regular file"},
        {"/grey.tga", "8 bits per pixel"},
        {"/huge.tga", "file too large"},
    };
    for (const auto& [name, expected] : cases) {
        std::string problem;
        EXPECT_EQ(load_checked_tga(dir_ + name, problem), nullptr);
        EXPECT_NE(problem.find(expected), std::string::npos) << name << ": " << problem;
    }
}

}  // namespace

namespace {

// Each variant of one encoding holds the same picture, whatever its origin,
// image ID or footer.
TEST_F(TgaLoad, FuzzSeedImagesLoadAlike) {
    ASSERT_EQ(run_in(dir_, std::string(MAKE_SEEDS_EXE) + " ."), 0);
    for (const char* kind : {"raw", "rle"}) {
        std::string problem;
        BITMAP* first = load_checked_tga(dir_ + "/" + kind + "-top.tga", problem);
        ASSERT_NE(first, nullptr) << problem;
        // Two origins and four endings give eight names per encoding, such as raw-bottom-id.tga;
        // the first is the reference file itself, loaded again.
        for (const char* origin : {"-top", "-bottom"})
            for (const char* extra : {"", "-id", "-footer", "-id-footer"}) {
                const std::string name = std::string(kind) + origin + extra + ".tga";
                BITMAP* b = load_checked_tga(dir_ + "/" + name, problem);
                ASSERT_NE(b, nullptr) << name << ": " << problem;
                EXPECT_TRUE(same_image(first, b)) << name;
                destroy_bitmap(b);
            }
        destroy_bitmap(first);
    }
}

}  // namespace
