#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/cursor_set.h"
#include "generator/source_image.h"

struct BITMAP;

// Gives each test a clear 128 x 128 canvas and no sources, and destroys
// every image the test made when it ends.
class canvas_test : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    BITMAP* own(BITMAP* b);
    // A copy of the canvas as it is now.
    BITMAP* snapshot();

    BITMAP* canvas = nullptr;
    source_images sources;

private:
    std::vector<BITMAP*> owned_;
};

// Same size and every pixel value equal.
bool same_image(BITMAP* a, BITMAP* b);

// A w x h image in which no two pixels are alike: colour bits from the
// position and seed, alpha from 1 to 255 (never 0).
BITMAP* make_fixture(int w, int h, int seed = 0);

// A w x h image, every pixel fully transparent black.
BITMAP* make_clear(int w, int h);

// Bytes of a raw (type 2) 32-bit TGA, origin at the top; pixels as
// 0xAARRGGBB in reading order.
std::vector<unsigned char> tga_bytes(int w, int h, const std::vector<std::uint32_t>& argb);

void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
void write_file(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
std::vector<unsigned char> read_bytes(const std::string& path);
bool file_exists(const std::string& path);

// A fresh, empty folder under the system's temporary folder.
std::string make_temp_dir();

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
struct temp_folder {
    temp_folder() : path(make_temp_dir()) {}
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string path;
};

// Removes everything in the folder at path, hidden entries too.
void empty_folder(const std::string& path);

// Runs a shell command line in dir, with a time limit of its own; returns the
// exit status and puts what it printed on stderr into err.
int run_in(const std::string& dir, const std::string& command, std::string* err = nullptr,
           int timeout_seconds = 300);

// Like run_in, with what the command printed on stdout in out; the two are
// caught outside dir, which keeps dir as the command left it.
int run_capture(const std::string& dir, const std::string& command, std::string* out, std::string* err);

// Whether dir holds the bytes of a run on the default sprites, as pinned by
// digest in tests/data/default_run.sha256; else the files that differ.
testing::AssertionResult holds_the_pinned_bytes(const std::string& dir);

// Every file under dir, by its path below dir, with its bytes (folders as
// "path/" without bytes), but for the record of the last commit in dir
// itself: it names the files' inodes and times, not the set's bytes.
std::map<std::string, std::vector<unsigned char>> folder_contents(const std::string& dir);

// A source spoiled by a shell command run in the set's folder, and the line
// a run then fails with.
struct bad_source {
    const char* what;
    const char* spoil;
    const char* message;
};
extern const std::vector<bad_source> bad_sources;

// stderr without the lines of that notice (the sets of most tests have them).
std::string without_soft_pixels(const std::string& err);

// The generator, started without a display.
extern const std::string headless;

// The 22 sources in dir/images, at odd, unequal sizes with unique pixels;
// the square 32 x 30 with a transparent middle; blue of the given size.
void write_fixture_set(const std::string& dir, int blue_w, int blue_h);

// A description in the generator's own layout, gadget by gadget.
struct frame_entry {
    int x_pos;
    int y_pos;
    std::string filename;
};

struct gadget_entry {
    std::string name;
    std::vector<frame_entry> frames;
};

std::string description_of(const std::vector<gadget_entry>& gadgets);
