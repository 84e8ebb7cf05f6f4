#include <allegro.h>
#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include <cerrno>

#include "fixtures.h"
#include "formats/cursor_set.h"
#include "formats/tga_reader.h"
#include "generator/run.h"
#include "page/live_set.h"

namespace {


std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "N name F" for each gadget block, in file order.
std::vector<std::string> gadget_heads(const std::vector<std::string>& lines) {
    std::vector<std::string> heads;
    for (std::size_t i = 0; i + 3 < lines.size(); ++i)
        if (lines[i].rfind("[gadget", 0) == 0 && lines[i] != "[gadget0]")
            heads.push_back(lines[i].substr(7, lines[i].size() - 8) + " " + lines[i + 3].substr(9, lines[i + 3].size() - 10) +
                            " " + lines[i + 2].substr(11, lines[i + 2].size() - 12));
    return heads;
}

std::vector<std::string> named_files(const std::vector<std::string>& lines) {
    std::vector<std::string> files;
    for (const std::string& line : lines)
        if (line.rfind("        filename=", 0) == 0) files.push_back(line.substr(17, line.size() - 18));
    return files;
}

std::vector<std::string> expected_heads(int teleport_frames) {
    return {"1 cursormove 8",      "2 cursorgrn 1",       "3 cursorselect 2",
            "4 cursorred 1",       "5 cursorload 16",     "6 cursorrevive 18",
            "7 cursordefend 16",   "8 cursorpatrol 14",   "9 cursorprotect 8",
            "10 cursorrepair 12",  "11 cursorattack 10",  "12 cursornormal 1",
            "13 cursorpickup 24",  "14 cursorairstrike 16", "15 cursorteleport " + std::to_string(teleport_frames),
            "16 cursorreclamate 11", "17 cursorfindsite 2", "18 cursorcapture 13",
            "19 cursorunload 16",  "20 cursorhourglass 8", "21 cursortoofar 2",
            "22 pathicon 1"};
}

bool is_static_image(const std::string& name) {
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed)
            if (name == frame.filename) return true;
    return false;
}

int count_tga_files(const std::string& dir) {
    std::string out;
    const std::string list = dir + "/.count";
    std::system(("ls '" + dir + "' | grep -c '\\.tga$' > '" + list + "'").c_str());
    const int n = std::stoi(read_text(list));
    std::remove(list.c_str());
    return n;
}

class Run : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The whole output of a run on the set of source images in dir_.
    void expect_complete_output(int blue_h, bool with_static_images) {
        const std::vector<std::string> lines = lines_of(read_text(path("cursors.gaf.txt")));
        EXPECT_EQ(lines.size(), 1315u + 36 * blue_h);
        EXPECT_EQ(gadget_heads(lines), expected_heads(6 * blue_h));
        const int frames = 190 + 6 * blue_h;
        int generated = 0;
        for (const std::string& name : named_files(lines)) {
            if (is_static_image(name) && !with_static_images) continue;
            generated += !is_static_image(name);
            const tga_image b = load_tga(path(name), tga_kind::generated);
            EXPECT_NE(b.image, nullptr) << name << ": " << b.problem;
            if (b.image) destroy_bitmap(b.image);
        }
        EXPECT_EQ(generated, frames);
        EXPECT_EQ(count_tga_files(dir_), frames + (with_static_images ? 8 : 0));
    }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

TEST_F(Run, DefaultSpritesGiveTheWholeSet) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    EXPECT_EQ(err, "cursors: no display, preview is off\n");
    const tga_image loaded = load_tga(path("images/blue.tga"), tga_kind::generated);
    BITMAP* blue = loaded.image;
    ASSERT_NE(blue, nullptr) << loaded.problem;
    expect_complete_output(blue->h, true);
    destroy_bitmap(blue);
}

TEST_F(Run, FrameCountFollowsHeightOfBlue) {
    write_fixture_set(dir_, 9, 7);
    std::string err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    expect_complete_output(7, false);
}

TEST_F(Run, EarlierDescriptionAndFramesAreRewritten) {
    write_fixture_set(dir_, 5, 4);
    ASSERT_EQ(run_in(dir_, headless), 0);
    const std::string fresh = read_text(path("cursors.gaf.txt"));
    const std::vector<unsigned char> frame = read_bytes(path("cursorrevive7.tga"));
    write_file(path("cursors.gaf.txt"), std::string(fresh.size() * 2, 'x'));
    write_file(path("cursorrevive7.tga"), std::string("old"));
    ASSERT_EQ(run_in(dir_, headless), 0);
    EXPECT_EQ(read_text(path("cursors.gaf.txt")), fresh);
    EXPECT_EQ(read_bytes(path("cursorrevive7.tga")), frame);
}

TEST_F(Run, WindowedRunWritesTheSameBytes) {
    if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, headless), 0);
    const temp_folder other_folder;
    const std::string& other = other_folder.path;
    ASSERT_EQ(run_in(other, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(other, std::string("xvfb-run -a -n 110 -s '-screen 0 1024x768x24' ") + CURSORS_EXE, &err), 0) << err;
    EXPECT_EQ(err, "");
    const std::vector<std::string> lines = lines_of(read_text(path("cursors.gaf.txt")));
    EXPECT_EQ(read_text(other + "/cursors.gaf.txt"), read_text(path("cursors.gaf.txt")));
    for (const std::string& name : named_files(lines))
        if (!is_static_image(name)) {
            EXPECT_EQ(read_bytes(other + "/" + name), read_bytes(path(name))) << name;
        }
}

// A failure on the inputs ends the run before any output is touched.
TEST_F(Run, BadSourceImageStopsBeforeAnyOutput) {
    for (const bad_source& c : bad_sources) {
        SCOPED_TRACE(c.what);
        empty_folder(dir_);
        write_fixture_set(dir_, 6, 5);
        ASSERT_EQ(run_in(dir_, headless), 0);
        const std::string earlier = read_text(path("cursors.gaf.txt"));
        const std::vector<unsigned char> frame = read_bytes(path("cursormove0.tga"));
        ASSERT_EQ(run_in(dir_, c.spoil), 0);
        std::string err;
        EXPECT_EQ(run_in(dir_, headless, &err), 1);
        EXPECT_EQ(err, std::string("cursors: no display, preview is off\n") + c.message);
        EXPECT_EQ(read_text(path("cursors.gaf.txt")), earlier);
        EXPECT_EQ(read_bytes(path("cursormove0.tga")), frame);
    }
}

}  // namespace

namespace {

// Every byte a run writes on the default sprites, pinned by digest: a change
// to the drawing or saving code that moves a pixel or a byte fails here. After
// a deliberate change of the output, record the digests anew with
//   sha256sum cursors.gaf.txt cursor*[0-9].tga > tests/data/default_run.sha256
// in the output folder (the static cursors' images excluded).
TEST_F(Run, DefaultSpritesGiveThePinnedBytes) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    EXPECT_EQ(run_in(dir_, "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
}

}  // namespace

namespace {

// The run keeps nothing from one run to the next: runs in one process, on
// the default sprites, then on a set of odd sizes, then on the default
// sprites again, each write the bytes the cursors program writes for that
// set on its own.
class RunInProcess : public Run {
protected:
    void TearDown() override {
        EXPECT_EQ(chdir(cwd_), 0);
        // A run ends the graphics library; the other tests draw with it.
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(32);
        Run::TearDown();
    }
    int run_in_process(const std::string& dir) {
        EXPECT_EQ(chdir(dir.c_str()), 0);
        const int status = run_cursors({true, true});
        EXPECT_EQ(chdir(cwd_), 0);
        return status;
    }
    char cwd_[4096] = {};
};

TEST_F(RunInProcess, EachRunWritesWhatASeparateRunWrites) {
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " default", &err), 0) << err;
    write_fixture_set(path("odd"), 9, 7);
    for (const char* set : {"default", "odd"}) {
        ASSERT_EQ(run_in(dir_, std::string("cp -a ") + set + " " + set + "-program && cp -a " + set + " " + set +
                                   "-first && cp -a " + set + " " + set + "-again"),
                  0);
        ASSERT_EQ(run_in(path(set + std::string("-program")), headless + " --quiet", &err), 0) << err;
    }
    for (const char* run : {"default-first", "odd-first", "default-again", "odd-again"}) {
        SCOPED_TRACE(run);
        EXPECT_EQ(run_in_process(path(run)), 0);
    }
    for (const char* set : {"default", "odd"}) {
        SCOPED_TRACE(set);
        const auto program = folder_contents(path(set + std::string("-program")));
        // images/ and its 22 sources, the static images (only in the default
        // set), the frames and the description.
        const bool odd = std::string(set) == "odd";
        EXPECT_EQ(program.size(), 1u + 22 + (odd ? 0 : 8) + 190 + 6 * (odd ? 7 : 16) + 1);
        EXPECT_TRUE(folder_contents(path(set + std::string("-first"))) == program);
        EXPECT_TRUE(folder_contents(path(set + std::string("-again"))) == program);
    }
    EXPECT_TRUE(holds_the_pinned_bytes(path("default-again")));
}

// A run of the watch keeps the set it committed: its description and the
// bytes of every frame of the animated cursors are those on disk, whether
// the run wrote them or found them there, and the live page's set made from
// them is the one read back from the folder. Each run is given the set the
// run before it kept in that folder, which it takes its undrawn frames from
// only while the record of the last commit is still the one that run left.
TEST_F(RunInProcess, KeptSetIsTheSetOnDisk) {
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " default", &err), 0) << err;
    write_fixture_set(path("odd"), 9, 7);
    run_options options{true, true, true, false, true};
    // Into an empty folder, on unchanged sources, after a change of one
    // source, and after a run of another process; only the change replaces
    // files, which are left to be freed.
    struct kept_run {
        std::string set, change;
        bool replaces;
    };
    const std::vector<kept_run> runs = {
        {"default", "", false},
        {"default", "", false},
        {"odd", "", false},
        {"odd", "cp images/move_arrow.tga images/carre.tga", true},
        // The other run's outputs made older than its record (by a second
        // run of its own), so that this run draws nothing.
        {"odd",
         "cp images/circle.tga images/move_arrow.tga && " + headless + " 2> /dev/null && touch -d '-1 hour' " +
             "cursor*.tga cursors.gaf.txt && " + headless + " 2> /dev/null",
         false},
    };
    std::map<std::string, run_outcome> earlier;
    for (const auto& [set, change, replaces] : runs) {
        SCOPED_TRACE(set + " " + change);
        if (!change.empty()) {
            ASSERT_EQ(run_in(path(set), change), 0);
        }
        ASSERT_EQ(chdir(path(set).c_str()), 0);
        options.earlier = earlier.count(set) ? &earlier[set].set : nullptr;
        options.earlier_record = earlier.count(set) ? earlier[set].record : entry_stamp{};
        run_outcome outcome = run_cursors_with_outcome(options);
        ASSERT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.to_free.handles.empty(), !replaces);
        EXPECT_EQ(description_text(outcome.set.description), read_text("cursors.gaf.txt"));
        ASSERT_EQ(outcome.set.frames.size(), static_cast<std::size_t>(outcome.frames));
        for (const auto& [name, bytes] : outcome.set.frames) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(*bytes == read_bytes(name));
        }
        const live_set_read kept = read_live_set(".", &outcome.set);
        const live_set_read afresh = read_live_set(".");
        ASSERT_EQ(chdir(cwd_), 0);
        ASSERT_TRUE(kept.set && afresh.set) << kept.problem_line << afresh.problem_line;
        EXPECT_EQ(kept.set->gadgets, afresh.set->gadgets);
        EXPECT_TRUE(kept.set->images == afresh.set->images);
        EXPECT_EQ(kept.set->hashes, afresh.set->hashes);
        close_held_files(outcome.to_free);
        earlier[set] = std::move(outcome);
    }
}

}  // namespace
