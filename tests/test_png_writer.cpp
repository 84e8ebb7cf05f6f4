#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/contact_sheet.h"
#include "fixtures.h"
#include "png_decode.h"
#include "formats/png_writer.h"

namespace {

class PngWriterTest : public testing::Test {
protected:

    std::vector<std::string> names_in_dir() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    temp_folder temp_;
    const std::string dir = temp_.path;
};

// Every pixel comes back as it went in, in both layouts, at odd sizes and
// with fully clear pixels whose colour bits are not zero; the largest image
// is deflated in several bands on several threads, and its bytes are the
// same each time.
TEST_F(PngWriterTest, RoundTripsEveryPixel) {
    struct size {
        int w, h;
    };
    for (const size s : {size{1, 1}, size{37, 23}, size{3, 260}, size{1031, 2203}}) {
        const bitmap_ptr bmp(make_fixture(s.w, s.h, s.w + s.h));
        putpixel(bmp.get(), s.w - 1, 0, makeacol32(12, 34, 56, 0));
        for (const bool with_alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + (with_alpha ? " RGBA" : " RGB"));
            const png_encoded encoded = encode_png(bmp.get(), with_alpha);
            EXPECT_EQ(encoded.problem, "");
            const std::vector<unsigned char>& bytes = encoded.bytes;
            EXPECT_EQ(encode_png(bmp.get(), with_alpha).bytes, bytes);
            const decoded_png png = decode_png(bytes);
            ASSERT_EQ(png.problem, "");
            ASSERT_EQ(png.width, s.w);
            ASSERT_EQ(png.height, s.h);
            EXPECT_EQ(png.has_alpha, with_alpha);
            const int channels = with_alpha ? 4 : 3;
            int wrong = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const int c = getpixel(bmp.get(), x, y);
                    const unsigned char* p = &png.samples[(static_cast<std::size_t>(y) * s.w + x) * channels];
                    const bool same = p[0] == getr32(c) && p[1] == getg32(c) && p[2] == getb32(c) &&
                                      (!with_alpha || p[3] == geta32(c));
                    wrong += !same;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// libpng's own refusals come back as a problem, never as a crash or an exit.
TEST_F(PngWriterTest, TurnsLibraryErrorsIntoProblems) {
    const bitmap_ptr too_wide(create_bitmap_ex(32, 1000001, 1));
    ASSERT_TRUE(too_wide);
    clear_bitmap(too_wide.get());
    const png_encoded wide = encode_png(too_wide.get(), false);
    EXPECT_TRUE(wide.bytes.empty());
    EXPECT_EQ(wide.problem, "cannot be encoded: Invalid IHDR data");

    const bitmap_ptr sixteen(create_bitmap_ex(16, 4, 3));
    const png_encoded deep = encode_png(sixteen.get(), true);
    EXPECT_TRUE(deep.bytes.empty());
    EXPECT_EQ(deep.problem, "cannot be encoded: not a 32-bit image of at least one pixel");
}

// A failed write leaves the earlier file byte for byte and no temporary file;
// a good one replaces it whole, with the mode a plain create gives.
TEST_F(PngWriterTest, WritesThroughATemporaryFileBesideTheTarget) {
    const std::string path = dir + "/sheet.png";
    const std::vector<unsigned char> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', 0, 7};
    write_file(path, earlier);

    const bitmap_ptr sixteen(create_bitmap_ex(16, 4, 3));
    EXPECT_EQ(write_png_file(path, sixteen.get(), false), "cannot be encoded: not a 32-bit image of at least one pixel");
    EXPECT_EQ(read_bytes(path), earlier);

    const bitmap_ptr bmp(make_fixture(5, 7, 3));
    std::filesystem::create_directory(dir + "/taken.png");
    write_file(dir + "/taken.png/inside", earlier);
    const std::string taken = write_png_file(dir + "/taken.png", bmp.get(), true);
    EXPECT_EQ(taken.rfind("cannot be written: ", 0), 0u) << taken;
    EXPECT_EQ(read_bytes(dir + "/taken.png/inside"), earlier);

    EXPECT_EQ(write_png_file(dir + "/missing/sheet.png", bmp.get(), true), "cannot be written: No such file or directory");
    EXPECT_EQ(read_bytes(path), earlier);
    EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"sheet.png", "taken.png"}));

    ASSERT_EQ(write_png_file(path, bmp.get(), true), "");
    EXPECT_EQ(read_bytes(path), encode_png(bmp.get(), true).bytes);
    EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"sheet.png", "taken.png"}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
