// The 22 source images of a run: how they are found, read and refused.
#include <allegro.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "fixtures.h"
#include "png_fixture.h"
#include "formats/tga_reader.h"

namespace {

// Writes sets of small generated pictures as TGA or PNG files, runs the program on them and checks
// its exit status, its stderr and the files it leaves. Position k in source_names decides a
// source's picture, default size and PNG kind, so two sets written with the same arguments hold
// the same pixels. Folder snapshots taken by folder_state serve to compare two runs or the same
// folder before and after one. The fault test depends on its order: write a set, run it, spoil it,
// take the snapshot, run again.
const std::string no_display = "cursors: no display, preview is off\n";

struct size {
    int w, h;
};

// The picture of the k-th source: no two pixels alike, alpha from 0 to 254;
// the square (k = 0) has a transparent middle.
std::vector<std::uint32_t> source_picture(int k, int w, int h) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Leaves an opaque-or-partial border three pixels wide. At 32 by 30 the hole covers x
            // 3 to 28 and y 3 to 26, that is 26 by 24 pixels.
            const bool hole = k == 0 && x > 2 && x < w - 3 && y > 2 && y < h - 3;
            // The remainder keeps alpha below 255: for k = 3 at (8, 1) the sum is 248 + 17 + 3 =
            // 268, which gives 13.
            const std::uint32_t alpha = hole ? 0 : (x * 31 + y * 17 + k) % 255;
            // Red is the same all over a picture and tells the sources apart, 0 to 231 for k from
            // 0 to 21. Green repeats after 256 columns, so x / 37 shifts blue: at x = 256 green is
            // 0 as at x = 0, but blue is 6 higher. Pixels in the hole keep their colour bits.
            argb.push_back(alpha << 24 | (k * 11 & 255) << 16 | (x * 7 & 255) << 8 | ((y * 5 + x / 37) & 255));
        }
    return argb;
}

// Apart from the two special cases, widths run from 7 to 11 and heights from 6 to 9; k = 7, for
// example, gives 9 by 9.
size default_size(int k) {
    if (k == 0) return {32, 30};
    if (k == 2) return {9, 5};
    return {7 + k % 5, 6 + k % 4};
}

// The picture of the k-th source as a file of the given kind holds it.
std::vector<std::uint32_t> held_picture(int k, size s, png_kind kind) {
    // Both the PNG file and its TGA twin are made from this reduced picture. With the full picture
    // in the TGA, kinds that hold less would make the two sets differ.
    return as_png_holds(source_picture(k, s.w, s.h), kind);
}

// A set of 22 sources in dir/images, sizes as given or by default, each a
// TGA file or, where as_png is set, a PNG file of the kind kind_of(k) gives;
// either way each holds the picture that kind can hold.
void write_set(const std::string& dir, const std::function<png_kind(int)>& kind_of, bool as_png,
               const std::map<std::string, size>& sizes = {}) {
    // Also creates dir itself when it is missing; the single quotes keep a path with spaces in one
    // piece.
    std::system(("mkdir -p '" + dir + "/images'").c_str());
    int k = 0;
    for (const char* name : source_names) {
        // The lookup goes by source name, so an entry in sizes under another name has no effect.
        const auto it = sizes.find(name);
        const size s = it != sizes.end() ? it->second : default_size(k);
        const png_kind kind = kind_of(k);
        const std::vector<std::uint32_t> argb = held_picture(k, s, kind);
        if (as_png)
            write_file(dir + "/images/" + name + ".png", png_bytes(s.w, s.h, argb, kind));
        else
            write_file(dir + "/images/" + name + ".tga", tga_bytes(s.w, s.h, argb));
        // Must advance once for each name, whatever its size or format, or the later pictures and
        // kinds would shift.
        ++k;
    }
}

png_kind plain_rgba(int) { return png_kind::rgba8; }

// A set of 22 TGA sources in dir/images, sizes as given or by default.
void write_tga_set(const std::string& dir, const std::map<std::string, size>& sizes = {}) {
    write_set(dir, plain_rgba, false, sizes);
}

// rfind with position 0 matches only at the very start, so one leading notice is taken off. A
// notice anywhere else stays in the text and fails an exact comparison.
std::string without_notice(const std::string& err) {
    return err.rfind(no_display, 0) == 0 ? err.substr(no_display.size()) : err;
}

// Every file and folder under dir (but images/ when skip_images), with the
// bytes of each file.
std::map<std::string, std::vector<unsigned char>> folder_state(const std::string& dir, bool skip_images = false) {
    namespace fs = std::filesystem;
    // Sorted by relative path, so the order in which the file system lists entries does not matter
    // and snapshots of two different folders can be compared.
    std::map<std::string, std::vector<unsigned char>> state;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        // Matches any path that begins with "images", the folder's own entry included. The
        // iterator still descends into it, and each file there is dropped by the same test.
        if (skip_images && name.rfind("images", 0) == 0) continue;
        if (name == last_commit_record) continue;  // inodes and times, no part of the set
        // Anything but a regular file gets the one-byte mark, so an empty folder still counts as
        // an entry. A FIFO is thereby never opened, which would wait for a writer.
        state[name] = e.is_regular_file() ? read_bytes(e.path().string()) : std::vector<unsigned char>{'/'};
    }
    return state;
}

class Sources : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    temp_folder temp_;
    // Has to stay below temp_: members are initialised in the order of declaration, and this one
    // copies temp_'s path.
    const std::string dir_ = temp_.path;
};

// Frames 5 to 7 of an hourglass wider than the canvas rotate it about a
// centre left of the canvas edge (the sanitized build checks the arithmetic).
TEST_F(Sources, HourglassWiderThanTheCanvas) {
    // One pixel wider than the 128-pixel canvas.
    write_tga_set(dir_, {{"hourglass", {129, 16}}});
    std::string err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    for (int i = 5; i <= 7; ++i) {
        const tga_image loaded = load_tga(path("cursorhourglass" + std::to_string(i) + ".tga"), tga_kind::generated);
        BITMAP* frame = loaded.image;
        ASSERT_NE(frame, nullptr) << loaded.problem;
        // Turned, the 16 rows stand across the canvas's height.
        EXPECT_GT(frame->h, 64) << i;
        // Only the middle frame has an exact width to check: there the 16 rows have become 16
        // columns.
        if (i == 6) {
            EXPECT_EQ(frame->w, 16);
        }
        destroy_bitmap(frame);
    }
}

// A set given as PNG files of every kind gives the bytes of the same
// pictures given as TGA.
TEST_F(Sources, PngSetGivesTheBytesOfItsTgaTwin) {
    // Through k % 8 each kind falls to at least two sources. The palette kind goes to k = 2, 10
    // and 18, whose 45, 56 and 80 pixels cannot exceed 256 palette entries.
    const png_kind kinds[] = {png_kind::rgba8, png_kind::grey_alpha8, png_kind::palette_trns, png_kind::rgba16,
                              png_kind::grey_alpha16, png_kind::rgb_trns, png_kind::grey_trns,
                              png_kind::rgba8_interlaced};
    // The square has too many colours for a palette.
    const auto kind_of = [&](int k) { return k == 0 ? png_kind::rgba16 : kinds[k % 8]; };
    const temp_folder twin_folder;
    const std::string& twin = twin_folder.path;
    write_set(dir_, kind_of, true);
    write_set(twin, kind_of, false);
    std::string err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    ASSERT_EQ(run_in(twin, headless, &err), 0) << err;
    // The sources are left out because their names and bytes differ between the two sets by
    // design.
    const auto png_output = folder_state(dir_, true);
    const auto tga_output = folder_state(twin, true);
    // Guards the comparison below, which two equally incomplete outputs would also pass. The total
    // is 221 entries, folders counted too.
    EXPECT_EQ(png_output.size(), 1u + 190 + 6 * 5);
    EXPECT_TRUE(png_output == tga_output);
}

// One way to damage a good set. spoil gets the path of the images folder, and lines must match
// stderr exactly, including the order of the problems, which is not the order in which spoil makes
// them.
struct source_fault {
    const char* what;
    std::function<void(const std::string& images)> spoil;
    std::string lines;  // what the run prints, the no-display notice aside
};

void remove_file(const std::string& path) { std::remove(path.c_str()); }

std::vector<unsigned char> png_of(int w, int h, png_kind kind) {
    return png_bytes(w, h, source_picture(3, w, h), kind);
}

// A few bytes in the signature of each other format, then filler.
std::vector<unsigned char> other_format(const std::string& head) {
    // The filler brings the file to 64 bytes, more than the 18 of a TGA header, so a file is not
    // refused merely for being too short to have one.
    std::vector<unsigned char> d(head.begin(), head.end());
    d.resize(64, 7);
    return d;
}

// The 22 "No such file or directory" lines of a run without sources.
std::string every_source_missing() {
    std::string lines;
    for (const char* name : source_names)
        lines += std::string("cursors: images/") + name + ".tga: No such file or directory (nor is there images/" + name +
                 ".png)\n";
    return lines;
}

TEST_F(Sources, FaultsAreAllListedAndNothingIsTouched) {
    const source_fault cases[] = {
        {"several at once",
         [](const std::string& images) {
             // The inner lambda runs before write_file is entered, so the old bytes are read
             // before the file is overwritten.
             write_file(images + "/blue.tga", [&] {
                 auto d = read_bytes(images + "/blue.tga");
                 // Byte 16 of a TGA header is the number of bits per pixel, 32 until now.
                 d[16] = 24;
                 return d;
             }());
             remove_file(images + "/red.tga");
             // Keeps the 18-byte header and 82 bytes of pixels. The smallest default picture, 7 by
             // 6, needs 168.
             std::filesystem::resize_file(images + "/circle.tga", 100);
         },
         "cursors: images/circle.tga: TGA pixel data ends early\n"
         "cursors: images/blue.tga: not a 32-bit TGA image with alpha (24 bits per pixel)\n"
         "cursors: images/red.tga: No such file or directory (nor is there images/red.png)\n"},
        {"other image formats under a .tga name",
         [](const std::string& images) {
             write_file(images + "/yellow.tga", png_of(7, 5, png_kind::rgba8));
             write_file(images + "/boule6.tga", other_format("\xff\xd8\xff\xe0"));
             write_file(images + "/boule4.tga", other_format("GIF89a"));
             write_file(images + "/bigblue.tga", other_format("BM"));
             // The length is given because the text holds zero bytes; without it the string would
             // end after five.
             write_file(images + "/broken0.tga", other_format(std::string("RIFF\x20\0\0\0WEBPVP8 ", 16)));
             // RIFF alone does not make a WebP image, so this is read as TGA, where byte 1, here
             // the letter I, is the colour map type and should be 0 for none.
             write_file(images + "/broken1.tga", other_format("RIFF"));
         },
         "cursors: images/yellow.tga: a PNG image, not TGA data\n"
         "cursors: images/boule6.tga: a JPEG image, not TGA data\n"
         "cursors: images/boule4.tga: a GIF image, not TGA data\n"
         "cursors: images/bigblue.tga: a BMP image, not TGA data\n"
         "cursors: images/broken0.tga: a WebP image, not TGA data\n"
         "cursors: images/broken1.tga: TGA with a colour map is not supported\n"},
        {"names in another case",
         [](const std::string& images) {
             std::rename((images + "/carre.tga").c_str(), (images + "/Carre.tga").c_str());
             remove_file(images + "/hourglass.tga");
             write_file(images + "/HourGlass.PNG", png_of(9, 7, png_kind::rgba8));
         },
         "cursors: images/carre.tga: No such file or directory (nor is there images/carre.png; there is "
         "images/Carre.tga: names are case-sensitive)\n"
         "cursors: images/hourglass.tga: No such file or directory (nor is there images/hourglass.png; there is "
         "images/HourGlass.PNG: names are case-sensitive)\n"},
        {"a name with another or a second extension, a folder beside a PNG",
         [](const std::string& images) {
             std::rename((images + "/boule4.tga").c_str(), (images + "/boule4.tga.png").c_str());
             std::rename((images + "/red.tga").c_str(), (images + "/red.jpeg").c_str());
             remove_file(images + "/carre.tga");
             // The good PNG beside it does not stand in for the folder: the run still reports
             // carre.tga.
             std::filesystem::create_directory(images + "/carre.tga");
             write_file(images + "/carre.png", png_of(9, 7, png_kind::rgba8));
         },
         "cursors: images/carre.tga: a folder, not an image file\n"
         "cursors: images/red.tga: No such file or directory (nor is there images/red.png; there is images/red.jpeg: "
         "name it images/red.tga or images/red.png)\n"
         "cursors: images/boule4.tga: No such file or directory (nor is there images/boule4.png; there is "
         "images/boule4.tga.png: name it images/boule4.tga or images/boule4.png)\n"},
        {"both a TGA and a PNG file",
         [](const std::string& images) { write_file(images + "/red.png", png_of(7, 5, png_kind::rgba8)); },
         "cursors: images/red: both .tga and .png exist; keep one\n"},
        {"PNG files that are no source images",
         [](const std::string& images) {
             // The TGA files have to go first, or each name would be reported as having both
             // formats.
             for (const char* name : {"blue", "attack_y0", "attack_r0", "attack_y1"}) remove_file(images + "/" + name + ".tga");
             write_file(images + "/blue.png", png_of(9, 5, png_kind::rgb8));
             auto cut = png_of(8, 6, png_kind::rgba8);
             // The first half still has the PNG signature, so the file is recognised and then
             // found incomplete.
             cut.resize(cut.size() / 2);
             write_file(images + "/attack_y0.png", cut);
             // One column over the limit of 4096, with a single row to keep the file small.
             write_file(images + "/attack_r0.png", png_of(4097, 1, png_kind::grey_alpha8));
             write_file(images + "/attack_y1.png", tga_bytes(2, 2, {1, 2, 3, 4}));
         },
         "cursors: images/blue.png: not a PNG image with alpha (RGB, no transparency): save it with an alpha channel, "
         "transparent where the map shows through\n"
         "cursors: images/attack_y0.png: PNG data ends early\n"
         "cursors: images/attack_r0.png: bad PNG size 4097 x 1 (1 to 4096 each way)\n"
         "cursors: images/attack_y1.png: not a PNG image\n"},
        {"blue of one row, as PNG",
         [](const std::string& images) {
             remove_file(images + "/blue.tga");
             write_file(images + "/blue.png", png_of(9, 1, png_kind::palette_trns));
         },
         "cursors: images/blue.png: blue must be at least 2 rows high\n"},
        {"a FIFO and a link to nothing",
         [](const std::string& images) {
             remove_file(images + "/red.tga");
             // A failed assertion here leaves only this lambda; the loop below would still go on
             // to the run.
             ASSERT_EQ(mkfifo((images + "/red.tga").c_str(), 0644), 0);
             remove_file(images + "/broken0.tga");
             std::filesystem::create_symlink("../elsewhere/broken0.tga", images + "/broken0.tga");
             // boule4.tga is still in place, yet the dangling link beside it is a problem of its
             // own.
             std::filesystem::create_symlink("nowhere.png", images + "/boule4.png");
         },
         "cursors: images/red.tga: not a regular file\n"
         "cursors: images/boule4.png: is a link to nowhere.png, which does not exist\n"
         "cursors: images/broken0.tga: is a link to ../elsewhere/broken0.tga, which does not exist\n"},
        {"an empty images folder",
         [](const std::string& images) {
             std::filesystem::remove_all(images);
             std::filesystem::create_directory(images);
         },
         every_source_missing()},
        {"no images folder", [](const std::string& images) { std::filesystem::remove_all(images); },
         "cursors: images: No such file or directory (the source sprites go there; cursors-starter DIR writes a set "
         "to start from)\n"},
        {"images is a file",
         [](const std::string& images) {
             std::filesystem::remove_all(images);
             write_file(images, std::string("not a folder"));
         },
         "cursors: images: not a folder (the source sprites go there; cursors-starter DIR writes a set to start "
         "from)\n"},
    };
    for (const source_fault& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, such as an extra red.png that would clash with the
        // new red.tga.
        empty_folder(dir_);
        write_tga_set(dir_);
        // Gives the folder a finished set of outputs, so that the later comparison can show that a
        // refused run keeps them.
        ASSERT_EQ(run_in(dir_, headless), 0);
        c.spoil(path("images"));
        // Taken after the spoiling and with images/ included, so the damaged sources also have to
        // stay as they are.
        const auto before = folder_state(dir_);
        std::string err;
        EXPECT_EQ(run_in(dir_, headless, &err), 1);
        EXPECT_EQ(without_notice(err), c.lines);
        EXPECT_TRUE(folder_state(dir_) == before);
    }
}

}  // namespace
