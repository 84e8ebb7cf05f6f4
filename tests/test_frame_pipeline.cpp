#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "generator/context.h"
#include "fixtures.h"
#include "generator/frame_pipeline.h"
#include "generator/output_writer.h"
#include "formats/description.h"
#include "formats/tga_reader.h"

namespace {

class FramePipeline : public testing::Test {
protected:
    void SetUp() override {
        saved_ = ctx;
        ctx.buf = make_clear(128, 128);
        ctx.description = &description_;
        description_.gadgets.push_back({1, "cursorpickup", {}});
        dir_ = make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        open_staging();
    }
    void TearDown() override {
        discard_staging();
        destroy_bitmap(ctx.buf);
        ctx = saved_;
        ASSERT_EQ(chdir("/"), 0);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static std::string staged(const std::string& name) { return std::string(staging_folder) + "/" + name; }
    // Saves buf and loads the file back, with the hotspot it leaves.
    BITMAP* save_and_load(int& x, int& y) {
        x = 64;
        y = 64;
        save_image(ctx.buf, "frame.tga", x, y);
        const tga_image saved = load_tga(staged("frame.tga"), tga_kind::generated);
        EXPECT_EQ(saved.problem, "");
        return saved.image;
    }
    gaf_file description_{"cursors.gaf", {}};
    std::string dir_;
    context saved_;
};

TEST_F(FramePipeline, FrameReachingAllEdgesKeepsWholeCanvas) {
    putpixel(ctx.buf, 0, 17, makeacol(1, 2, 3, 255));
    putpixel(ctx.buf, 127, 90, makeacol(4, 5, 6, 9));
    putpixel(ctx.buf, 33, 0, makeacol(7, 8, 9, 1));
    putpixel(ctx.buf, 100, 127, makeacol(10, 11, 12, 128));
    int x, y;
    BITMAP* saved = save_and_load(x, y);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 128);
    EXPECT_EQ(saved->h, 128);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 64);
    EXPECT_EQ(getpixel(saved, 127, 90), makeacol(4, 5, 6, 9));
    EXPECT_EQ(getpixel(saved, 100, 127), makeacol(10, 11, 12, 128));
    destroy_bitmap(saved);
}

TEST_F(FramePipeline, SingleVisiblePixelGivesOnePixelImageAndShiftedHotspot) {
    putpixel(ctx.buf, 70, 50, makeacol(200, 100, 50, 77));
    int x, y;
    BITMAP* saved = save_and_load(x, y);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 1);
    EXPECT_EQ(saved->h, 1);
    EXPECT_EQ(x, -6);
    EXPECT_EQ(y, 14);
    EXPECT_EQ(getpixel(saved, 0, 0), makeacol(200, 100, 50, 77));
    destroy_bitmap(saved);
}

TEST_F(FramePipeline, ColourUnderAlphaZeroNeitherWidensBoxNorIsLostInside) {
    for (int x = 0; x < 128; ++x) putpixel(ctx.buf, x, 5, makeacol(255, 255, 255, 0));
    putpixel(ctx.buf, 20, 30, makeacol(9, 9, 9, 255));
    putpixel(ctx.buf, 24, 33, makeacol(8, 8, 8, 255));
    putpixel(ctx.buf, 22, 31, makeacol(90, 80, 70, 0));
    int x, y;
    BITMAP* saved = save_and_load(x, y);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 5);
    EXPECT_EQ(saved->h, 4);
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(getpixel(saved, 2, 1), makeacol(90, 80, 70, 0));
    destroy_bitmap(saved);
}

TEST_F(FramePipeline, FrameWithoutVisiblePixelSavesCentrePixel) {
    putpixel(ctx.buf, 64, 64, makeacol(33, 44, 55, 0));
    putpixel(ctx.buf, 3, 3, makeacol(255, 0, 0, 0));
    int x, y;
    BITMAP* saved = save_and_load(x, y);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 1);
    EXPECT_EQ(saved->h, 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(getpixel(saved, 0, 0), makeacol(33, 44, 55, 0));
    destroy_bitmap(saved);
}

TEST_F(FramePipeline, OutputFrameNamesFileAndWritesItsBlock) {
    putpixel(ctx.buf, 70, 50, makeacol(1, 1, 1, 255));
    putpixel(ctx.buf, 71, 52, makeacol(1, 1, 1, 255));
    output_frame("cursorpickup", 23);
    EXPECT_FALSE(file_exists("cursorpickup23.tga"));
    EXPECT_EQ(read_bytes(staged("cursorpickup23.tga")).size(), 18u + 4 * 2 * 3);
    const std::vector<gaf_frame>& frames = description_.gadgets.back().frames;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].number, 23);
    EXPECT_EQ(frames[0].x_pos, -6);
    EXPECT_EQ(frames[0].y_pos, 14);
    EXPECT_EQ(frames[0].filename, "cursorpickup23.tga");
}

struct placement {
    int w, h;
    int x, y;  // where the base image's top-left pixel lands
};

TEST_F(FramePipeline, StartFramePlacesBaseByFloorOfHalfDifference) {
    const placement cases[] = {{32, 32, 48, 48}, {33, 31, 47, 48}, {131, 5, -2, 61}, {3, 130, 62, -1}};
    for (const placement& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        BITMAP* base = make_fixture(c.w, c.h, c.w);
        putpixel(ctx.buf, 0, 0, makeacol(1, 2, 3, 255));
        start_frame(base);
        const int left = std::max(c.x, 0), top = std::max(c.y, 0);
        const int right = std::min(c.x + c.w, 128) - 1, bottom = std::min(c.y + c.h, 128) - 1;
        EXPECT_EQ(getpixel(ctx.buf, left, top), getpixel(base, left - c.x, top - c.y));
        EXPECT_EQ(getpixel(ctx.buf, right, bottom), getpixel(base, right - c.x, bottom - c.y));
        if (c.x > 0) {
            EXPECT_EQ(getpixel(ctx.buf, c.x - 1, top), 0);
        }
        destroy_bitmap(base);
    }
}

TEST_F(FramePipeline, StartFrameWithoutBaseOnlyClears) {
    putpixel(ctx.buf, 64, 64, makeacol(1, 2, 3, 255));
    start_frame(nullptr);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(getpixel(ctx.buf, x, y), 0);
}

}  // namespace
