// guide-pictures SET DOCS: draws the pictures of the README's source guide.
// Reads the sprite set in SET (SET/images/NAME.tga for the 22 sources,
// SET/NAME.tga for the images of the static cursors) through the generator's
// own checked loader and writes each image, 3 times its size without
// smoothing, as DOCS/sources/NAME.png and DOCS/static/NAME.png; on a static
// image the hotspot's pixel is framed in magenta. scripts/guide-pictures.sh
// runs it on the default sprites into docs/.
#include <allegro.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "run.h"
#include "tga_check.h"

namespace {

constexpr int scale = 3;

const char* const source_names[] = {
    "carre",     "circle",    "blue",      "red",       "yellow",    "boule6",        "boule4",        "bigblue",
    "broken0",   "broken1",   "hourglass", "attack_y0", "attack_r0", "attack_y1",     "attack_r1",     "attack_y2",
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

// An RGBA picture, 4 bytes a pixel, rows top-down.
struct picture {
    int w, h;
    std::vector<png_byte> rgba;
    png_byte* at(int x, int y) { return &rgba[4 * (static_cast<std::size_t>(y) * w + x)]; }
};

picture scaled(BITMAP* image) {
    picture p{scale * image->w, scale * image->h, {}};
    p.rgba.resize(4 * static_cast<std::size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int c = getpixel(image, x / scale, y / scale);
            png_byte* out = p.at(x, y);
            out[0] = static_cast<png_byte>(getr(c));
            out[1] = static_cast<png_byte>(getg(c));
            out[2] = static_cast<png_byte>(getb(c));
            out[3] = static_cast<png_byte>(geta(c));
        }
    return p;
}

// Frames the scale x scale block of image pixel (x, y) in opaque magenta.
void mark_hotspot(picture& p, int x, int y) {
    for (int j = 0; j < scale; ++j)
        for (int i = 0; i < scale; ++i) {
            if (i != 0 && j != 0 && i != scale - 1 && j != scale - 1) continue;
            const int px = scale * x + i;
            const int py = scale * y + j;
            if (px < 0 || py < 0 || px >= p.w || py >= p.h) continue;
            png_byte* out = p.at(px, py);
            out[0] = 255;
            out[1] = 0;
            out[2] = 255;
            out[3] = 255;
        }
}

void write_png(const std::string& path, picture& p) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail(path, std::string("cannot be created: ") + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        fail(path, "cannot be written");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, p.w, p.h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(p.h);
    for (int y = 0; y < p.h; ++y) rows[y] = p.at(0, y);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file)) {
        std::fclose(file);
        fail(path, std::string("cannot be written: ") + std::strerror(errno));
    }
    if (std::fclose(file) != 0) fail(path, std::string("cannot be written: ") + std::strerror(errno));
}

BITMAP* load(const std::string& path) {
    std::string problem;
    BITMAP* image = load_checked_tga(path, problem);
    if (!image) fail(path, problem);
    return image;
}

void draw_sources(const std::string& set, const std::string& docs) {
    make_dir(docs + "/sources");
    for (const char* name : source_names) {
        BITMAP* image = load(set + "/images/" + name + ".tga");
        picture p = scaled(image);
        write_png(docs + "/sources/" + name + ".png", p);
        destroy_bitmap(image);
    }
}

void draw_static_images(const std::string& set, const std::string& docs) {
    make_dir(docs + "/static");
    std::set<std::string> done;
    for (const cursor_entry& entry : entry_sequence())
        for (const static_frame& frame : entry.fixed) {
            std::string name = frame.filename;
            if (!done.insert(name).second) continue;
            BITMAP* image = load(set + "/" + name);
            picture p = scaled(image);
            mark_hotspot(p, frame.x_pos, frame.y_pos);
            write_png(docs + "/static/" + name.substr(0, name.size() - 4) + ".png", p);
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
