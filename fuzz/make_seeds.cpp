// Writes the seed corpora of the image fuzzers: valid 32-bit TGAs, raw and
// run-length encoded, of both origins, with and without image ID and footer;
// the other kinds of hand-made images (24-bit, colour-mapped); and a PNG of
// each kind, those a run reads and those it refuses.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "png_fixture.h"
#include "tga_fixtures.h"

namespace {

using bytes = std::vector<unsigned char>;

bytes header(int type, int w, int h, bool top, int id_length) {
    return {static_cast<unsigned char>(id_length), 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
            static_cast<unsigned char>(w), 0, static_cast<unsigned char>(h), 0, 32,
            static_cast<unsigned char>(top ? 0x28 : 0x08)};
}

void add_pixel(bytes& d, int n) {
    d.push_back(static_cast<unsigned char>(n * 37));
    d.push_back(static_cast<unsigned char>(n * 11));
    d.push_back(static_cast<unsigned char>(n * 5 + 1));
    d.push_back(static_cast<unsigned char>(n % 3 ? n * 29 : 0));
}

// Rows are stored top first or bottom first; the picture is the same.
int picture_row(int stored, int h, bool top) { return top ? stored : h - 1 - stored; }

bytes raw_body(int w, int h, bool top) {
    bytes d;
    for (int s = 0; s < h; ++s)
        for (int x = 0; x < w; ++x) add_pixel(d, picture_row(s, h, top) * w + x);
    return d;
}

// Each row: a run of 3 equal pixels, then the rest as one raw packet.
bytes rle_body(int w, int h, bool top) {
    bytes d;
    for (int s = 0; s < h; ++s) {
        const int y = picture_row(s, h, top);
        d.push_back(0x80 | 2);
        add_pixel(d, y);
        d.push_back(static_cast<unsigned char>(w - 4));
        for (int x = 3; x < w; ++x) add_pixel(d, y * w + x);
    }
    return d;
}

void save(const std::string& path, const bytes& d) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d.data()),
                                                static_cast<std::streamsize>(d.size()));
}

void write(const std::string& dir, const std::string& name, int type, bool top, bool id, bool footer) {
    const int w = 7, h = 5;
    bytes d = header(type, w, h, top, id ? 4 : 0);
    if (id) d.insert(d.end(), {'s', 'e', 'e', 'd'});
    const bytes body = type == 10 ? rle_body(w, h, top) : raw_body(w, h, top);
    d.insert(d.end(), body.begin(), body.end());
    if (footer) {
        d.insert(d.end(), 8, 0);
        const std::string sig = "TRUEVISION-XFILE.";
        d.insert(d.end(), sig.begin(), sig.end());
        d.push_back(0);
    }
    save(dir + "/" + name, d);
}

// 6 x 4, raw and run-length encoded: 24-bit true colour, and indices into
// maps of 24- and 32-bit entries that start past index 0.
void write_hand_made_seeds(const std::string& dir) {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> map;
    for (int n = 0; n < 24; ++n) {
        colours.push_back(0xff000000u | static_cast<std::uint32_t>(n * 0x0b0703 + 0x102030));
        indices.push_back(static_cast<std::uint32_t>(3 + (n / 4 + n % 4) % 7));
    }
    for (int n = 0; n < 7; ++n) map.push_back(static_cast<std::uint32_t>((40 + n * 30) << 24 | n * 0x1d0b05));
    for (int type : {2, 10}) {
        const std::string kind = type == 2 ? "raw" : "rle";
        save(dir + "/hand-24-" + kind + ".tga", tga_file(6, 4, {type, 24, false, 0, 24, {}, ""}, colours));
        for (int bits : {24, 32})
            save(dir + "/hand-map" + std::to_string(bits) + "-" + kind + ".tga",
                 tga_file(6, 4, {type - 1, 8, true, 3, bits, map, ""}, indices));
    }
}

// 5 x 3 (few enough colours for a 4-bit palette), no two pixels alike.
void write_png_seeds(const std::string& dir) {
    std::vector<std::uint32_t> argb;
    for (int n = 0; n < 15; ++n) {
        argb.push_back(static_cast<std::uint32_t>(n % 4 ? n * 17 : 0) << 24 | static_cast<std::uint32_t>(n * 37) << 16 |
                       static_cast<std::uint32_t>(n * 11) << 8 | static_cast<std::uint32_t>(n * 5 + 1));
    }
    const std::pair<png_kind, const char*> kinds[] = {
        {png_kind::rgba8, "rgba8"}, {png_kind::rgba16, "rgba16"}, {png_kind::rgba8_interlaced, "rgba8-interlaced"},
        {png_kind::grey_alpha8, "grey-alpha8"}, {png_kind::grey_alpha16, "grey-alpha16"},
        {png_kind::palette_trns, "palette-trns"}, {png_kind::palette4_trns, "palette4-trns"},
        {png_kind::rgb_trns, "rgb-trns"}, {png_kind::grey_trns, "grey-trns"},
        {png_kind::rgb8, "refused-rgb8"}, {png_kind::grey8, "refused-grey8"}, {png_kind::palette, "refused-palette"},
    };
    for (const auto& [kind, name] : kinds) save(dir + "/" + name + ".png", png_bytes(5, 3, argb, kind));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int type : {2, 10})
        for (bool top : {false, true})
            for (int extras = 0; extras < 4; ++extras) {
                const std::string name = std::string(type == 2 ? "raw" : "rle") + (top ? "-top" : "-bottom") +
                                         (extras & 1 ? "-id" : "") + (extras & 2 ? "-footer" : "") + ".tga";
                write(dir, name, type, top, extras & 1, extras & 2);
            }
    write_hand_made_seeds(dir);
    write_png_seeds(dir);
    return 0;
}
