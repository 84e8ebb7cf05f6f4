// The 22 source images of a run: how they are found, read and refused.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "fixtures.h"
#include "tga_check.h"

namespace {

const char* const source_names[] = {
    "carre", "circle", "blue", "red", "yellow", "boule6", "boule4", "bigblue",
    "broken0", "broken1", "bombes_jaunes", "bombes_rouges", "hourglass", "attack_y0",
    "attack_r0", "attack_y1", "attack_r1", "attack_y2", "attack_r2", "attack_y3",
    "attack_r3", "move_arrow"};

const std::string headless = std::string("env -u DISPLAY ") + CURSORS_EXE;

struct size {
    int w, h;
};

// The picture of the k-th source: no two pixels alike, alpha from 0 to 254;
// the square (k = 0) has a transparent middle.
std::vector<std::uint32_t> source_picture(int k, int w, int h) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool hole = k == 0 && x > 2 && x < w - 3 && y > 2 && y < h - 3;
            const std::uint32_t alpha = hole ? 0 : (x * 31 + y * 17 + k) % 255;
            argb.push_back(alpha << 24 | (k * 11 & 255) << 16 | (x * 7 & 255) << 8 | ((y * 5 + x / 37) & 255));
        }
    return argb;
}

size default_size(int k) {
    if (k == 0) return {32, 30};
    if (k == 2) return {9, 5};
    return {7 + k % 5, 6 + k % 4};
}

// A set of 22 TGA sources in dir/images, sizes as given or by default.
void write_tga_set(const std::string& dir, const std::map<std::string, size>& sizes = {}) {
    std::system(("mkdir -p '" + dir + "/images'").c_str());
    int k = 0;
    for (const char* name : source_names) {
        const auto it = sizes.find(name);
        const size s = it != sizes.end() ? it->second : default_size(k);
        write_file(dir + "/images/" + name + ".tga", tga_bytes(s.w, s.h, source_picture(k, s.w, s.h)));
        ++k;
    }
}

class Sources : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// Frames 5 to 7 of an hourglass wider than the canvas rotate it about a
// centre left of the canvas edge (the sanitized build checks the arithmetic).
TEST_F(Sources, HourglassWiderThanTheCanvas) {
    write_tga_set(dir_, {{"hourglass", {129, 16}}});
    std::string err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    for (int i = 5; i <= 7; ++i) {
        std::string problem;
        BITMAP* frame = load_checked_tga(path("cursorhourglass" + std::to_string(i) + ".tga"), problem);
        ASSERT_NE(frame, nullptr) << problem;
        // Turned, the 16 rows stand across the canvas's height.
        EXPECT_GT(frame->h, 64) << i;
        if (i == 6) {
            EXPECT_EQ(frame->w, 16);
        }
        destroy_bitmap(frame);
    }
}

}  // namespace
