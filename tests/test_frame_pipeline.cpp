/*
 * Draws on a 128 x 128 canvas, passes it through start_frame, output_frame and stage_frame, and
 * checks the placement, the crop, the hotspot and the staged bytes. Tests built on the fixture run
 * with a temporary folder as working directory, because target and staging names are relative.
 * Canvas, buffers and staging state belong to the fixture, so tests that loop over cases must
 * reset what the last case left. Expected images are compared pixel by pixel after loading the
 * staged file back, while staging itself is tested on plain bytes that need not be an image.
 */
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "fixtures.h"
#include "formats/description.h"
#include "formats/tga_reader.h"
#include "generator/frame_pipeline.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "platform/file_system.h"

namespace {

// The working directory belongs to the whole process, so tests of this fixture can't share a
// process in parallel threads.
class FramePipeline : public testing::Test {
protected:
    void SetUp() override {
        canvas_ = make_clear(128, 128);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // The order matters: staging is discarded while its relative path still leads into dir_, and
    // the process leaves dir_ before the members, temp_ among them, are destroyed.
    void TearDown() override {
        discard_staging(files_);
        destroy_bitmap(canvas_);
        ASSERT_EQ(chdir("/"), 0);
    }
    // Relative to the working directory, so it holds only between SetUp and TearDown.
    static std::string staged(const std::string& name) { return std::string(staging_folder) + "/" + name; }
    // Outputs the canvas as a frame and loads the file back, with the
    // hotspot (64, 64) in the frame's coordinates. Each case stages afresh:
    // a run stages a name once, into a new file.
    BITMAP* save_and_load(int& x, int& y) {
        discard_staging(files_);
        gaf_gadget cursor{1, "frame", {}};
        run_notices notes;
        EXPECT_FALSE(failed(output_frame(canvas_, "frame", 0, cursor, notes, buffers_, files_)));
        EXPECT_EQ(cursor.frames.size(), 1u);
        // EXPECT_EQ above doesn't stop the function, so an empty list must not be indexed here.
        x = cursor.frames.empty() ? -1 : cursor.frames[0].x_pos;
        y = cursor.frames.empty() ? -1 : cursor.frames[0].y_pos;
        const tga_image saved = load_tga(staged("frame0.tga"), tga_kind::generated);
        EXPECT_EQ(saved.problem, "");
        return saved.image;
    }
    BITMAP* canvas_ = nullptr;
    frame_buffers buffers_;
    staging files_;
    temp_folder temp_;
    // Initialised from temp_, so it must stay declared after it.
    const std::string dir_ = temp_.path;
};

// Coordinates count from the canvas corner in crop_case::drawn, but from the cropped image's
// corner in crop_case::saved.
struct pixel {
    int x, y;
    int r, g, b, a;
};

// A canvas with the pixels given, saved from the hotspot (64, 64): the size
// of the image saved, the hotspot it leaves and pixels of the image.
struct crop_case {
    const char* what;
    std::vector<pixel> drawn;
    int w, h;
    // The hotspot less the crop's top-left corner: with the only visible pixel at (70, 50), 64 -
    // 70 = -6 and 64 - 50 = 14.
    int x, y;
    std::vector<pixel> saved;
};

TEST_F(FramePipeline, SavesTheSmallestBoxOfVisiblePixels) {
    std::vector<pixel> row_under_alpha_zero;
    // A full row at y = 5: if hidden colour counted, the box below would be 128 x 29 instead of 5
    // x 4.
    for (int x = 0; x < 128; ++x) row_under_alpha_zero.push_back({x, 5, 255, 255, 255, 0});
    std::vector<pixel> box_with_hidden_colour = row_under_alpha_zero;
    // The two opaque pixels span x 20 to 24 and y 30 to 33, so the crop starts at (20, 30). The
    // hidden pixel at (22, 31) falls inside it and must come back at (2, 1) with its colour.
    for (const pixel& p : {pixel{20, 30, 9, 9, 9, 255}, {24, 33, 8, 8, 8, 255}, {22, 31, 90, 80, 70, 0}})
        box_with_hidden_colour.push_back(p);
    const crop_case cases[] = {
        {"a pixel on every edge keeps the whole canvas",
         {{0, 17, 1, 2, 3, 255}, {127, 90, 4, 5, 6, 9}, {33, 0, 7, 8, 9, 1}, {100, 127, 10, 11, 12, 128}},
         128, 128, 64, 64,
         {{127, 90, 4, 5, 6, 9}, {100, 127, 10, 11, 12, 128}}},
        {"a single visible pixel gives a 1 x 1 image and moves the hotspot",
         {{70, 50, 200, 100, 50, 77}}, 1, 1, -6, 14, {{0, 0, 200, 100, 50, 77}}},
        {"colour under alpha 0 neither widens the box nor is lost inside it",
         box_with_hidden_colour, 5, 4, 44, 34, {{2, 1, 90, 80, 70, 0}}},
        {"no visible pixel saves the hotspot's pixel",
         {{64, 64, 33, 44, 55, 0}, {3, 3, 255, 0, 0, 0}}, 1, 1, 0, 0, {{0, 0, 33, 44, 55, 0}}},
    };
    for (const crop_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The canvas is shared by the cases; pixels left from the first would keep later boxes at
        // full size.
        clear_bitmap(canvas_);
        for (const pixel& p : c.drawn) putpixel(canvas_, p.x, p.y, makeacol(p.r, p.g, p.b, p.a));
        int x, y;
        BITMAP* saved = save_and_load(x, y);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->w, c.w);
        EXPECT_EQ(saved->h, c.h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        for (const pixel& p : c.saved) EXPECT_EQ(getpixel(saved, p.x, p.y), makeacol(p.r, p.g, p.b, p.a));
        destroy_bitmap(saved);
    }
}

TEST_F(FramePipeline, OutputFrameNamesFileAndWritesItsBlock) {
    putpixel(canvas_, 70, 50, makeacol(1, 1, 1, 255));
    putpixel(canvas_, 71, 52, makeacol(1, 1, 1, 255));
    gaf_gadget cursor{1, "cursorpickup", {}};
    run_notices notes;
    EXPECT_FALSE(failed(output_frame(canvas_, "cursorpickup", 23, cursor, notes, buffers_, files_)));
    // Output goes to the staging folder alone; the target's own name must not appear yet.
    EXPECT_FALSE(file_exists("cursorpickup23.tga"));
    // The box spans x 70 to 71 and y 50 to 52: an 18-byte header and 2 x 3 pixels of 4 bytes, 42
    // in all.
    EXPECT_EQ(read_bytes(staged("cursorpickup23.tga")).size(), 18u + 4 * 2 * 3);
    ASSERT_EQ(cursor.frames.size(), 1u);
    EXPECT_EQ(cursor.frames[0].number, 23);
    EXPECT_EQ(cursor.frames[0].x_pos, -6);
    EXPECT_EQ(cursor.frames[0].y_pos, 14);
    // The block carries the final name, without the staging folder.
    EXPECT_EQ(cursor.frames[0].filename, "cursorpickup23.tga");
    EXPECT_TRUE(notes.cut_frames.empty());
}

struct placement {
    int w, h;
    int x, y;  // where the base image's top-left pixel lands
};

TEST_F(FramePipeline, StartFramePlacesBaseByFloorOfHalfDifference) {
    // Odd and oversized bases show the rounding: for width 131, (128 - 131) / 2 is -1.5 and must
    // give -2, where C++ integer division would give -1.
    const placement cases[] = {{32, 32, 48, 48}, {33, 31, 47, 48}, {131, 5, -2, 61}, {3, 130, 62, -1}};
    for (const placement& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        BITMAP* base = make_fixture(c.w, c.h, c.w);
        putpixel(canvas_, 0, 0, makeacol(1, 2, 3, 255));
        start_frame(canvas_, base);
        // The part of the base that lands on the canvas. For 131 x 5 at (-2, 61) it runs from (0,
        // 61) to (127, 65), which are base pixels (2, 0) and (129, 4).
        const int left = std::max(c.x, 0), top = std::max(c.y, 0);
        const int right = std::min(c.x + c.w, 128) - 1, bottom = std::min(c.y + c.h, 128) - 1;
        EXPECT_EQ(getpixel(canvas_, left, top), getpixel(base, left - c.x, top - c.y));
        EXPECT_EQ(getpixel(canvas_, right, bottom), getpixel(base, right - c.x, bottom - c.y));
        // A base that reaches or passes the left edge has no column beside it to look at.
        if (c.x > 0) {
            EXPECT_EQ(getpixel(canvas_, c.x - 1, top), 0);
        }
        destroy_bitmap(base);
    }
}

TEST_F(FramePipeline, StartFrameWithoutBaseOnlyClears) {
    putpixel(canvas_, 64, 64, makeacol(1, 2, 3, 255));
    start_frame(canvas_, nullptr);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(getpixel(canvas_, x, y), 0);
}

// What is at a frame's target before it is staged.
struct earlier_target {
    const char* what;
    const char* lay;  // shell command run in the folder; the new bytes are in new.bytes
    bool staged;
};

// A frame is staged unless its target is a regular file holding its bytes;
// a run that stages nothing makes no staging folder.
TEST_F(FramePipeline, StagesAFrameUnlessItsTargetHoldsItsBytes) {
    // Equal bytes are not enough: a symbolic link is replaced even when it leads to them, while a
    // hard link counts as a regular file.
    const earlier_target cases[] = {
        {"the same bytes", "cp new.bytes frame.tga", false},
        {"the same bytes, read-only", "cp new.bytes frame.tga && chmod 0444 frame.tga", false},
        {"nothing", "true", true},
        {"the same size, the last byte other", "cp new.bytes frame.tga && printf '\\377' | dd of=frame.tga bs=1 "
                                               "seek=38 conv=notrunc 2> /dev/null", true},
        {"the same size, the first byte other", "printf 'x' | cat - new.bytes | head -c 39 > frame.tga", true},
        {"the same bytes and more", "cp new.bytes frame.tga && echo >> frame.tga", true},
        {"the bytes cut short", "head -c 38 new.bytes > frame.tga", true},
        {"a symbolic link to the same bytes", "ln -s new.bytes frame.tga", true},
        {"a hard link to the same bytes", "ln new.bytes frame.tga", false},
        {"a pipe", "mkfifo frame.tga", true},
        {"a folder", "mkdir frame.tga", true},
    };
    std::vector<unsigned char> bytes(39);
    // The last byte is 7 * 38 + 3 = 269, stored as 13, so the 255 written by the dd case differs
    // from it.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(7 * i + 3);
    // Each case with the target compared at once; read ahead on the second
    // thread and compared with what it read (waited for), or with whatever
    // comes first; and with another name read ahead first, which makes it
    // compared at once. Both ways say the same.
    struct read_ahead {
        const char* what;
        std::vector<std::string> names;
        // False leaves open whether the second thread has finished, so the outcome must not depend
        // on timing.
        bool waited;
    };
    const read_ahead ways[] = {{"compared at once", {}, false},
                               {"read ahead", {"frame.tga"}, true},
                               {"read ahead or compared at once", {"frame.tga"}, false},
                               {"another name read ahead", {"other.tga", "frame.tga"}, true}};
    for (const read_ahead& way : ways)
        for (const earlier_target& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            // Forgets the last case's staged name before its folder is emptied.
            discard_staging(files_);
            empty_folder(dir_);
            write_file("new.bytes", bytes);
            ASSERT_EQ(std::system(c.lay), 0) << c.lay;
            // The pipe has no writer, so a plain blocking open would hang here.
            const entry_bytes read = read_regular_entry("frame.tga", bytes.size() + 1);
            EXPECT_EQ(read.whole && read.bytes == bytes, !c.staged);
            // The shortest file laid has 38 bytes, so a limit of 37 is too small for every case.
            EXPECT_FALSE(read_regular_entry("frame.tga", bytes.size() - 2).whole);
            if (!way.names.empty()) read_targets_ahead(files_, way.names);
            if (way.waited) wait_until_read_ahead(files_, "frame.tga");
            EXPECT_FALSE(failed(stage_frame(files_, "frame.tga", bytes)));
            EXPECT_EQ(files_.staged, c.staged ? std::vector<std::string>{"frame.tga"} : std::vector<std::string>{});
            EXPECT_EQ(file_exists(staging_folder), c.staged);
            if (c.staged) {
                EXPECT_EQ(read_bytes(staged("frame.tga")), bytes);
            }
        }
}

}  // namespace
