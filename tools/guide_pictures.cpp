// guide-pictures SET DOCS: draws the pictures of the README's source guide.
// Reads the sprite set in SET (SET/images/NAME.tga for the 22 sources,
// SET/NAME.tga for the images of the static cursors) through the generator's
// own checked loader and writes each image, 3 times its size without
// smoothing, as DOCS/sources/NAME.png and DOCS/static/NAME.png; on a static
// image the hotspot's pixel is framed in magenta. scripts/guide-pictures.sh
// runs it on the default sprites into docs/.
#include <allegro.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "formats/png_writer.h"
#include "generator/run.h"
#include "formats/tga_reader.h"

namespace {

constexpr int scale = 3;

const char* const source_names[] = {
    "carre",     "circle",    "blue",      "red",        "yellow",        "boule6",        "boule4",    "bigblue",
    "broken0",   "broken1",   "hourglass", "attack_y0",  "attack_r0",     "attack_y1",     "attack_r1", "attack_y2",
    "attack_r2", "attack_y3", "attack_r3", "move_arrow", "bombes_jaunes", "bombes_rouges",
};

[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    std::fprintf(stderr, "guide-pictures: %s: %s\n", path.c_str(), problem.c_str());
    std::exit(1);
}

void make_dir(const std::string& path) {
    struct stat st {};
    if (mkdir(path.c_str(), 0777) == 0) return;
    if (errno != EEXIST) fail(path, std::strerror(errno));
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail(path, "not a folder");
}

BITMAP* load(const std::string& path) {
    const tga_image loaded = load_tga(path, tga_kind::generated);
    if (!loaded.image) fail(path, loaded.problem);
    return loaded.image;
}

// The image at scale times its size, each pixel a scale x scale block.
BITMAP* scaled(BITMAP* image, const std::string& path) {
    BITMAP* out = create_bitmap(scale * image->w, scale * image->h);
    if (!out) fail(path, "cannot create the bitmap");
    for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) putpixel(out, x, y, getpixel(image, x / scale, y / scale));
    return out;
}

// Frames the block of image pixel (x, y) in opaque magenta.
void mark_hotspot(BITMAP* picture, int x, int y) {
    const int magenta = makeacol(255, 0, 255, 255);
    rect(picture, scale * x, scale * y, scale * x + scale - 1, scale * y + scale - 1, magenta);
}

void write_picture(const std::string& path, BITMAP* picture) {
    std::string problem;
    if (!write_png_file(path, picture, true, problem)) fail(path, problem);
    destroy_bitmap(picture);
}

void draw_sources(const std::string& set, const std::string& docs) {
    make_dir(docs + "/sources");
    for (const char* name : source_names) {
        const std::string path = set + "/images/" + name + ".tga";
        BITMAP* image = load(path);
        write_picture(docs + "/sources/" + name + ".png", scaled(image, path));
        destroy_bitmap(image);
    }
}

void draw_static_images(const std::string& set, const std::string& docs) {
    make_dir(docs + "/static");
    std::set<std::string> done;
    for (const cursor_entry& entry : entry_sequence())
        for (const static_frame& frame : entry.fixed) {
            const std::string name = frame.filename;
            if (!done.insert(name).second) continue;
            const std::string path = set + "/" + name;
            BITMAP* image = load(path);
            BITMAP* picture = scaled(image, path);
            mark_hotspot(picture, frame.x_pos, frame.y_pos);
            write_picture(docs + "/static/" + name.substr(0, name.size() - 4) + ".png", picture);
            destroy_bitmap(image);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide-pictures SET DOCS\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) fail("graphics library", "cannot start");
    set_color_depth(32);
    const std::string docs = argv[2];
    make_dir(docs);
    draw_sources(argv[1], docs);
    draw_static_images(argv[1], docs);
    return 0;
}
END_OF_MAIN()
