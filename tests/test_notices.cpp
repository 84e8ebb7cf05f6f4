#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <allegro.h>
#include <unistd.h>

#include <sstream>

#include "fixtures.h"
#include "generator/notices.h"
#include "generator/visible_box.h"

namespace {

const std::string cursors = std::string("env -u DISPLAY ") + CURSORS_EXE;
const std::string no_display = "cursors: no display, preview is off\n";

// A w x h image, no two pixels alike, every pixel visible; with a border
// `frame` pixels wide and the inside clear when frame > 0.
void write_image(const std::string& path, int w, int h, int seed, int frame = 0) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool hole = frame > 0 && x >= frame && x < w - frame && y >= frame && y < h - frame;
            const std::uint32_t alpha = hole ? 0 : 1 + (x * 31 + y * 17 + seed) % 255;
            argb.push_back(alpha << 24 | (seed * 11 & 255) << 16 | (x * 8 & 255) << 8 | (y * 8 & 255));
        }
    write_file(path, tga_bytes(w, h, argb));
}

struct notice_case {
    const char* what;
    std::function<void(const std::string& dir)> change;  // made to the default set in dir
    std::string notices;                                  // printed after the no-display notice
    bool pinned;                                          // the frames and description are the default set's
};

class Notices : public testing::Test {
protected:
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

void run_quietly(const std::string& dir) { ASSERT_EQ(run_in(dir, cursors + " --quiet"), 0); }

void remove_files(const std::string& dir, const std::string& names) { ASSERT_EQ(run_in(dir, "rm " + names), 0); }

// Each kind of notice: printed by a plain run, one line a cursor or source,
// and silenced by --quiet; the run beside it with --quiet, on the same
// folder, writes the same bytes, and where the sprites are the default ones
// these are the pinned bytes.
TEST_F(Notices, EachKindIsPrintedAndChangesNoByte) {
    const notice_case cases[] = {
        {"default set", [](const std::string&) {}, "", true},
        {"source larger than the canvas",
         [](const std::string& dir) { write_image(dir + "/images/circle.tga", 131, 129, 5); },
         "cursors: images/circle.tga: 131 x 129 pixels, larger than the 128 x 128 canvas\n"
         "cursors: cursorattack: frames 0-9 reach the edge of the 128 x 128 canvas and are cut there\n"
         "cursors: cursorairstrike: frames 0-15 reach the edge of the 128 x 128 canvas and are cut there\n",
         false},
        {"square 96 x 96", [](const std::string& dir) { write_image(dir + "/images/carre.tga", 96, 96, 7, 3); },
         "cursors: cursormove: frames 2-3, 5-6 reach the edge of the 128 x 128 canvas and are cut there\n"
         "cursors: cursorload: frames 0-1 reach the edge of the 128 x 128 canvas and are cut there\n"
         "cursors: cursorunload: frames 14-15 reach the edge of the 128 x 128 canvas and are cut there\n",
         false},
        {"some static images missing",
         [](const std::string& dir) { remove_files(dir, "cursorgrn0.tga cursorselect1.tga pathicon0.tga"); },
         "cursors: cursorgrn0.tga: not in the folder (image of cursorgrn, hotspot fixed at 0, 0)\n"
         "cursors: cursorselect1.tga: not in the folder (images of cursorselect and cursorfindsite, hotspot fixed at "
         "10, 11)\n"
         "cursors: pathicon0.tga: not in the folder (image of pathicon, hotspot fixed at 5, 5)\n",
         true},
        {"all static images missing", [](const std::string& dir) { remove_files(dir, "cursor[gnrst]*[01].tga pathicon0.tga"); },
         "cursors: cursorgrn0.tga: not in the folder (image of cursorgrn, hotspot fixed at 0, 0)\n"
         "cursors: cursorselect0.tga, cursorselect1.tga: not in the folder (images of cursorselect and "
         "cursorfindsite, hotspot fixed at 10, 11)\n"
         "cursors: cursorred0.tga: not in the folder (image of cursorred, hotspot fixed at 0, 0)\n"
         "cursors: cursornormal0.tga: not in the folder (image of cursornormal, hotspot fixed at 0, 0)\n"
         "cursors: cursortoofar0.tga, cursortoofar1.tga: not in the folder (image of cursortoofar, hotspot fixed at "
         "14, 14)\n"
         "cursors: pathicon0.tga: not in the folder (image of pathicon, hotspot fixed at 5, 5)\n",
         true},
        // blue 40 rows high made 240 teleport frames; the default blue makes 96.
        {"frames of an earlier, larger set",
         [](const std::string& dir) {
             const std::vector<unsigned char> blue = read_bytes(dir + "/images/blue.tga");
             write_image(dir + "/images/blue.tga", 16, 40, 3);
             run_quietly(dir);
             write_file(dir + "/images/blue.tga", blue);
             write_file(dir + "/cursormove8.tga", std::string("old"));
             for (const char* other : {"cursormove08.tga", "cursormove9.png", "cursormovex.tga", "cursormove.tga"})
                 write_file(dir + "/" + other, std::string("other"));
         },
         "cursors: cursormove8.tga: a frame file of an earlier, larger set, not named in cursors.gaf.txt (cursors "
         "--remove-stale removes it)\n"
         "cursors: cursorteleport96.tga to cursorteleport239.tga: 144 frame files of an earlier, larger set, not "
         "named in cursors.gaf.txt (cursors --remove-stale removes them)\n",
         true},
        // Where the static images belong: beside images/; one saved into it
        // is not read, whether the set has its own or not.
        {"static images saved into images/",
         [](const std::string& dir) {
             ASSERT_EQ(run_in(dir, "cp cursornormal0.tga images/ && mv pathicon0.tga images/ && "
                                   "cp cursorselect1.tga images/cursorselect1.png"),
                       0);
         },
         "cursors: pathicon0.tga: not in the folder (image of pathicon, hotspot fixed at 5, 5)\n"
         "cursors: images/cursorselect1.png: the image of cursorselect and cursorfindsite belongs beside images/, not "
         "in it, as a TGA: save it there as cursorselect1.tga\n"
         "cursors: images/cursornormal0.tga: the image of cursornormal belongs beside images/, not in it (the set's "
         "own cursornormal0.tga is used): move it there\n"
         "cursors: images/pathicon0.tga: the image of pathicon belongs beside images/, not in it: move it there\n",
         true},
    };
    for (const notice_case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_folder(dir_);
        const std::string plain = dir_ + "/plain", quiet = dir_ + "/quiet";
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " plain"), 0);
        c.change(plain);
        ASSERT_EQ(run_in(dir_, "cp -a plain quiet"), 0);
        std::string out, err;
        EXPECT_EQ(run_capture(plain, cursors, &out, &err), 0);
        EXPECT_EQ(without_soft_pixels(err), no_display + c.notices);
        EXPECT_EQ(run_capture(quiet, cursors + " --quiet", &out, &err), 0);
        EXPECT_EQ(err, "");
        EXPECT_TRUE(folder_contents(plain) == folder_contents(quiet));
        if (c.pinned) {
            EXPECT_TRUE(holds_the_pinned_bytes(plain));
        }
    }
}

// A w x h image, no two pixels alike, each pixel opaque or clear; the
// pixels of the last `shadow` rows and columns at 40 % alpha.
void write_hard_image(const std::string& path, int w, int h, int seed, int shadow = 0) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t alpha = x >= w - shadow || y >= h - shadow ? 102 : (x + y + seed) % 5 == 0 ? 0 : 255;
            argb.push_back(alpha << 24 | (seed * 11 & 255) << 16 | (x * 8 & 255) << 8 | (y * 8 & 255));
        }
    write_file(path, tga_bytes(w, h, argb));
}

// Partly transparent pixels of a source that a cursor lays by its visible
// pixels are drawn opaque: told with the source, their count and the
// cursors; sources of clear and opaque pixels alone say nothing, and the
// notice changes no byte.
TEST_F(Notices, PartlyTransparentPixelsDrawnOpaqueAreTold) {
    const char* laid[] = {"blue", "bigblue", "broken0", "broken1", "bombes_jaunes", "bombes_rouges", "attack_y0",
                          "attack_r0", "attack_y1", "attack_r1", "attack_y2", "attack_r2", "attack_y3", "attack_r3",
                          "move_arrow"};
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " plain"), 0);
    const std::string plain = dir_ + "/plain", quiet = dir_ + "/quiet";
    int seed = 3;
    for (const char* name : laid) {
        write_hard_image(plain + "/images/" + name + ".tga", 9 + seed % 4, 7 + seed % 3, seed);
        ++seed;
    }
    std::string out, err;
    EXPECT_EQ(run_capture(plain, cursors, &out, &err), 0);
    EXPECT_EQ(err, no_display);
    // A soft shadow two pixels wide on an 11 x 9 sprite: 11 * 9 - 9 * 7 pixels.
    write_hard_image(plain + "/images/broken0.tga", 11, 9, 40, 2);
    write_hard_image(plain + "/images/move_arrow.tga", 11, 9, 41, 1);
    ASSERT_EQ(run_in(dir_, "cp -a plain quiet"), 0);
    EXPECT_EQ(run_capture(plain, cursors, &out, &err), 0);
    EXPECT_EQ(err, no_display +
                       "cursors: images/broken0.tga (36 pixels in cursorrepair), images/move_arrow.tga (19 in "
                       "cursormove and cursorpickup): partly transparent pixels, drawn opaque where these cursors lay "
                       "the source by its visible pixels; make each pixel clear or opaque\n");
    write_hard_image(plain + "/images/move_arrow.tga", 11, 9, 41);
    write_hard_image(quiet + "/images/move_arrow.tga", 11, 9, 41);
    EXPECT_EQ(run_capture(plain, cursors, &out, &err), 0);
    EXPECT_EQ(err, no_display +
                       "cursors: images/broken0.tga: 36 partly transparent pixels, drawn opaque in cursorrepair, which "
                       "lays this source by its visible pixels; make each pixel clear or opaque\n");
    EXPECT_EQ(run_capture(quiet, cursors + " --quiet", &out, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(folder_contents(plain) == folder_contents(quiet));
}

// Notices of every kind at once, and none with --quiet, which silences the
// notice of the preview too; a run that fails prints its error, no notice.
TEST_F(Notices, QuietSilencesAllAndAFailedRunPrintsNone) {
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " ."), 0);
    write_image(dir_ + "/images/carre.tga", 130, 96, 9, 2);
    remove_files(dir_, "pathicon0.tga");
    write_file(dir_ + "/cursorhourglass8.tga", std::string("old"));
    std::string out, err;
    EXPECT_EQ(run_capture(dir_, cursors + " --quiet", &out, &err), 0);
    EXPECT_EQ(out + err, "");
    EXPECT_EQ(run_capture(dir_, cursors, &out, &err), 0);
    EXPECT_NE(err.find("images/carre.tga: 130 x 96 pixels"), std::string::npos) << err;
    EXPECT_NE(err.find("cursors: pathicon0.tga: not in the folder"), std::string::npos) << err;
    EXPECT_NE(err.find("cursors: cursorhourglass8.tga: a frame file"), std::string::npos) << err;
    remove_files(dir_, "images/red.tga");
    EXPECT_EQ(run_capture(dir_, cursors, &out, &err), 1);
    EXPECT_EQ(err, no_display + "cursors: images/red.tga: No such file or directory (nor is there images/red.png)\n");
}

// A frame is cut when a visible pixel (alpha above 0, whatever its colour)
// lies on the canvas's outermost rows or columns; the cut frames of a cursor
// are told as ranges in one line.
class EdgeNotice : public canvas_test {
protected:
    void SetUp() override {
        canvas_test::SetUp();
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        // The static cursors' images are there and there is no earlier frame:
        // only the cut frames are told.
        ASSERT_EQ(run_in(dir_, "touch cursorgrn0.tga cursorselect0.tga cursorselect1.tga cursorred0.tga "
                               "cursornormal0.tga cursortoofar0.tga cursortoofar1.tga pathicon0.tga"),
                  0);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(cwd_), 0);
        canvas_test::TearDown();
    }
    // Frame i of `name` with the one pixel given, or none when x < 0, noted
    // as the frame pipeline notes it.
    void frame(const std::string& name, int i, int x, int y, int colour) {
        clear_bitmap(canvas);
        if (x >= 0) putpixel(canvas, x, y, colour);
        if (reaches_edge(canvas, visible_box(canvas, columns_))) note_cut_frame(notes_, name, i);
    }
    run_notices notes_;
    std::vector<std::uint32_t> columns_;
    temp_folder temp_;
    const std::string dir_ = temp_.path;
    char cwd_[4096] = {};
};

TEST_F(EdgeNotice, VisiblePixelsOnTheBorderCutTheirFrames) {
    const int opaque = makeacol(200, 100, 50, 255);
    frame("cursormove", 0, 127, 60, opaque);
    frame("cursormove", 1, 126, 60, opaque);  // inside: not cut
    frame("cursormove", 2, 0, 0, opaque);
    frame("cursormove", 3, 60, 127, makeacol(255, 255, 255, 0));  // colour without alpha: not cut
    frame("cursormove", 4, 60, 0, makeacol(0, 0, 0, 1));
    frame("cursormove", 5, 0, 90, opaque);
    frame("cursormove", 6, 1, 1, opaque);
    frame("cursormove", 7, 90, 127, opaque);
    frame("cursorload", 0, -1, 0, 0);
    frame("cursorload", 3, 127, 127, opaque);
    frame("cursorrevive", 0, 64, 64, opaque);
    EXPECT_EQ(notices_text(notes_, 3),
              "cursors: cursormove: frames 0, 2, 4-5, 7 reach the edge of the 128 x 128 canvas and are cut there\n"
              "cursors: cursorload: frame 3 reaches the edge of the 128 x 128 canvas and is cut there\n");
    // What one run noted is that run's alone.
    EXPECT_EQ(notices_text(run_notices{}, 3), "");
}

TEST_F(EdgeNotice, QuietTellsNothing) {
    frame("cursormove", 0, 127, 60, makeacol(1, 2, 3, 255));
    notes_.quiet = true;
    EXPECT_EQ(notices_text(notes_, 3), "");
    notes_.quiet = false;
    EXPECT_EQ(notices_text(notes_, 3),
              "cursors: cursormove: frame 0 reaches the edge of the 128 x 128 canvas and is cut there\n");
}

}  // namespace
