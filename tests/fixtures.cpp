/*
 * Makes what the tests work on and reads back what they leave: bitmaps, TGA bytes, whole sets in
 * temporary folders, and the status and output of programs run through the shell. Bitmaps that go
 * through own() live until the end of the test, and the others belong to the caller. A typical
 * test fills a folder, takes folder_contents, runs a command and compares the folder again. The
 * bitmap helpers need Allegro installed and its colour depth set first.
 */
#include "fixtures.h"

#include "formats/description.h"

#include <allegro.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// create_bitmap leaves the pixels undefined, so the canvas is cleared before a test draws on it.
void canvas_test::SetUp() {
    canvas = own(create_bitmap(128, 128));
    clear_bitmap(canvas);
}

// The canvas was made through own(), so the loop destroys it with the rest and only its pointer is
// reset.
void canvas_test::TearDown() {
    for (BITMAP* b : owned_) destroy_bitmap(b);
    owned_.clear();
    canvas = nullptr;
    sources = {};
}

// Returns its argument, so that a call which makes a bitmap can be wrapped in place. Pass each
// bitmap once, and do not destroy it in the test: TearDown destroys every entry of the list.
BITMAP* canvas_test::own(BITMAP* b) {
    owned_.push_back(b);
    return b;
}

BITMAP* canvas_test::snapshot() {
    BITMAP* copy = own(create_bitmap(canvas->w, canvas->h));
    blit(canvas, copy, 0, 0, 0, 0, copy->w, copy->h);
    return copy;
}

// Sizes are compared first, which keeps getpixel inside both images. It returns the raw pixel
// value, so at 32 bits a difference in alpha alone counts too.
bool same_image(BITMAP* a, BITMAP* b) {
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
}

BITMAP* make_fixture(int w, int h, int seed) {
    BITMAP* b = create_bitmap_ex(32, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red repeats every 256 values of n and alpha every 255, so the pair repeats only
            // after 65280 pixels; up to that size no two pixels are alike. With w = 4 and seed 0,
            // the pixel x = 1, y = 2 has n = 9: red 77, green 101, blue 53, alpha 118.
            const int n = y * w + x + seed * 7919;
            putpixel(b, x, y, makeacol32((n * 37) & 255, (n * 11 + y) & 255, (x * 53 + seed) & 255,
                                         1 + (n * 13) % 255));
        }
    return b;
}

BITMAP* make_clear(int w, int h) {
    BITMAP* b = create_bitmap_ex(32, w, h);
    clear_bitmap(b);
    return b;
}

std::vector<unsigned char> tga_bytes(int w, int h, const std::vector<std::uint32_t>& argb) {
    // The 18 bytes of the TGA header. Width and height are stored low byte first, at offsets 12
    // and 14: a width of 300 becomes 44, 1. In 0x28 the low bits announce 8 bits of alpha and bit
    // 5 puts the first row at the top.
    std::vector<unsigned char> d = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<unsigned char>(w & 255), static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(h & 255), static_cast<unsigned char>(h >> 8),
                                    32, 0x28};
    for (std::uint32_t p : argb) {
        // TGA stores blue, green, red, alpha, so the value goes out from its lowest byte:
        // 0x80FF0010 becomes 10 00 FF 80.
        d.push_back(p & 255);
        d.push_back((p >> 8) & 255);
        d.push_back((p >> 16) & 255);
        d.push_back(p >> 24);
    }
    return d;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that cannot be opened gives an empty vector, as an empty file does; the tests that ask
// for a non-empty result catch both.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// stat follows links, so a link to nothing counts as not there, while a folder counts as there.
bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

temp_folder::~temp_folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void empty_folder(const std::string& path) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/cursors-test-XXXXXX";
    // mkdtemp makes the folder and writes its final name over the X's in tmpl, which is why the
    // string is passed as a writable buffer and then returned.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// timeout starts the command as a program, so a shell builtin or a leading VAR=value does not work
// there; callers write env or sh -c instead. A command that overruns its time gives timeout's
// status 124, and -1 means the shell itself did not exit normally. The stderr file lies in dir
// while the command runs and is gone on return.
int run_in(const std::string& dir, const std::string& command, std::string* err, int timeout_seconds) {
    const std::string err_file = dir + "/.stderr";
    const std::string line = "cd '" + dir + "' && timeout " + std::to_string(timeout_seconds) + " " +
                             command + " > /dev/null 2> '" + err_file + "'";
    const int status = std::system(line.c_str());
    if (err) *err = read_text(err_file);
    std::remove(err_file.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The two files are named by adding to dir's own name, as in work.stdout beside work, so dir must
// not end in a slash. Both out and err are required.
int run_capture(const std::string& dir, const std::string& command, std::string* out, std::string* err) {
    const std::string out_file = dir + ".stdout";
    const std::string err_file = dir + ".stderr";
    const std::string line = "cd '" + dir + "' && timeout 300 " + command + " > '" + out_file + "' 2> '" + err_file + "'";
    const int status = std::system(line.c_str());
    *out = read_text(out_file);
    *err = read_text(err_file);
    std::remove(out_file.c_str());
    std::remove(err_file.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// sha256sum runs inside dir because the list names its files relative to it. Files in dir that the
// list does not name are not looked at.
testing::AssertionResult holds_the_pinned_bytes(const std::string& dir) {
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    std::string err;
    if (run_in(dir, "sha256sum --quiet --strict -c '" + sums + "'", &err) == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << dir << " does not hold the pinned bytes:\n" << err;
}

std::map<std::string, std::vector<unsigned char>> folder_contents(const std::string& dir) {
    std::map<std::string, std::vector<unsigned char>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        // name is the whole path below dir, so a file of that name in a subfolder is still
        // included.
        if (name == last_commit_record) continue;
        if (entry.is_directory())
            contents[name + "/"] = {};
        else
            contents[name] = read_bytes(entry.path().string());
    }
    return contents;
}

// The dd commands overwrite bytes of the TGA header in place, with conv=notrunc keeping the rest
// of the file: offset 16 holds the bits per pixel (octal 030 is 24), offset 1 the colour map flag,
// offset 14 the height. Cutting a file to 30 bytes leaves the 18 of the header and 3 pixels.
const std::vector<bad_source> bad_sources = {
    {"missing", "rm images/red.tga", "cursors: images/red.tga: No such file or directory (nor is there images/red.png)\n"},
    {"folder", "rm images/circle.tga && mkdir images/circle.tga", "cursors: images/circle.tga: a folder, not an image file\n"},
    {"24 bits", "printf '\\030' | dd of=images/boule4.tga bs=1 seek=16 conv=notrunc 2>/dev/null",
     "cursors: images/boule4.tga: not a 32-bit TGA image with alpha (24 bits per pixel)\n"},
    {"truncated", "truncate -s 30 images/move_arrow.tga", "cursors: images/move_arrow.tga: TGA pixel data ends early\n"},
    {"colour map", "printf '\\001' | dd of=images/hourglass.tga bs=1 seek=1 conv=notrunc 2>/dev/null",
     "cursors: images/hourglass.tga: TGA with a colour map is not supported\n"},
    {"blue one row", "printf '\\001\\000' | dd of=images/blue.tga bs=1 seek=14 conv=notrunc 2>/dev/null",
     "cursors: images/blue.tga: blue must be at least 2 rows high\n"},
};

const std::string headless = std::string("env -u DISPLAY ") + CURSORS_EXE;

// Numbers follow from position: gadgets count from 1, the frames of each gadget from 0.
std::string description_of(const std::vector<gadget_entry>& gadgets) {
    gaf_file file{"cursors.gaf", {}};
    for (const gadget_entry& entry : gadgets) {
        file.gadgets.push_back({static_cast<int>(file.gadgets.size()) + 1, entry.name, {}});
        for (const frame_entry& f : entry.frames)
            file.gadgets.back().frames.push_back(
                {static_cast<int>(file.gadgets.back().frames.size()), f.x_pos, f.y_pos, f.filename});
    }
    return description_text(file);
}

std::string without_soft_pixels(const std::string& err) {
    std::string kept;
    std::size_t from = 0;
    while (from < err.size()) {
        std::size_t end = err.find('\n', from);
        // end steps past the newline, so a kept line keeps its own; a last line without one runs
        // to the end of the text.
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(from, end - from);
        if (line.find("partly transparent pixel") == std::string::npos) kept += line;
        from = end;
    }
    return kept;
}

void write_fixture_set(const std::string& dir, int blue_w, int blue_h) {
    std::system(("mkdir -p '" + dir + "/images'").c_str());
    int k = 0;
    for (const char* name : source_names) {
        const bool square = std::string(name) == "carre";
        const bool blue = std::string(name) == "blue";
        // Widths run from 7 to 11 and heights from 6 to 9 as k grows.
        const int w = square ? 32 : blue ? blue_w : 7 + k % 5;
        const int h = square ? 30 : blue ? blue_h : 6 + k % 4;
        std::vector<std::uint32_t> argb;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The hole is x 3 to 28 and y 3 to 26, which leaves a border 3 pixels wide on all
                // four sides of the 32 x 30 square. Outside it alpha is at least 1.
                const bool hole = square && x > 2 && x < 29 && y > 2 && y < 27;
                const std::uint32_t alpha = hole ? 0 : 1 + (x * 31 + y * 17 + k) % 255;
                argb.push_back(alpha << 24 | (k * 11 & 255) << 16 | (x * 8 & 255) << 8 | (y * 8 & 255));
            }
        write_file(dir + "/images/" + name + ".tga", tga_bytes(w, h, argb));
        ++k;
    }
}
