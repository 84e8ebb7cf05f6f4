/*
 * Builds PNG files in memory, one layout per png_kind. png_bytes first reduces the picture with
 * as_png_holds, so a test can call the same function to learn which pixels to expect back. It then
 * sets the header, palette and transparency before png_write_info, and packs and writes the rows
 * after it. The small predicates sort the kinds into overlapping groups that steer both functions.
 */
#include "png_fixture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Both keys have alpha 0, so either can stand as a whole transparent pixel. The grey one needs
// three equal bytes to match a pixel spread from one grey value.
constexpr std::uint32_t rgb_key = 0x00010203;
constexpr std::uint32_t grey_key = 0x00070707;

bool is_grey(png_kind k) {
    return k == png_kind::grey_alpha8 || k == png_kind::grey_alpha16 || k == png_kind::grey_trns || k == png_kind::grey8;
}
bool is_keyed(png_kind k) { return k == png_kind::rgb_trns || k == png_kind::grey_trns; }
bool is_palette(png_kind k) { return k == png_kind::palette_trns || k == png_kind::palette4_trns || k == png_kind::palette; }
bool is_opaque(png_kind k) { return k == png_kind::rgb8 || k == png_kind::grey8 || k == png_kind::palette; }
bool is_16(png_kind k) { return k == png_kind::rgba16 || k == png_kind::grey_alpha16; }

int colour_type(png_kind k) {
    if (is_palette(k)) return PNG_COLOR_TYPE_PALETTE;
    if (k == png_kind::grey_alpha8 || k == png_kind::grey_alpha16) return PNG_COLOR_TYPE_GRAY_ALPHA;
    if (k == png_kind::grey_trns || k == png_kind::grey8) return PNG_COLOR_TYPE_GRAY;
    if (k == png_kind::rgb_trns || k == png_kind::rgb8) return PNG_COLOR_TYPE_RGB;
    return PNG_COLOR_TYPE_RGBA;
}

// libpng requires that its error handler does not return, and no setjmp is set up here, so an
// error ends the whole test program. png_bytes also calls it directly, without a png.
[[noreturn]] void on_error(png_structp, png_const_charp message) {
    std::fprintf(stderr, "png_fixture: %s\n", message);
    std::abort();
}

// The io pointer is the vector given to png_set_write_fn; libpng calls this many times, with one
// piece of the file each time.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Does nothing, but has to be passed: given null, libpng may use its own flush, which treats the
// io pointer as a FILE.
void flush(png_structp) {}

std::uint32_t channel(std::uint32_t p, int c) { return (p >> (16 - 8 * c)) & 255; }  // c: 0 red, 1 green, 2 blue

// Samples of one pixel in the file's own layout (8 or 16 bits each).
void put_sample(std::vector<unsigned char>& row, unsigned v, bool wide, int noise) {
    if (!wide) {
        row.push_back(static_cast<unsigned char>(v));
        return;
    }
    // 257 maps 255 to exactly 65535. With noise 120, 200 becomes 51520, whose high byte is 201,
    // while 51520 / 257 rounds to 200. The clamp stops noise from wrapping around at 0 and 65535.
    const int s = std::clamp(static_cast<int>(v) * 257 + noise, 0, 65535);
    row.push_back(static_cast<unsigned char>(s >> 8));
    row.push_back(static_cast<unsigned char>(s & 255));
}

}  // namespace

std::vector<std::uint32_t> as_png_holds(const std::vector<std::uint32_t>& argb, png_kind kind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p : argb) {
        if (is_grey(kind)) {
            const std::uint32_t g = channel(p, 1);
            p = (p & 0xff000000) | g << 16 | g << 8 | g;
        }
        if (is_keyed(kind)) {
            const std::uint32_t key = kind == png_kind::rgb_trns ? rgb_key : grey_key;
            // An opaque pixel that happens to have the key colour would turn transparent in the
            // file, so it is moved aside: 0x010203 becomes 0x111213. The grey key becomes
            // 0x171717, which is still grey.
            if ((p >> 24) < 128)
                p = key;
            else
                p = 0xff000000 | ((p & 0xffffff) == key ? (p ^ 0x101010) & 0xffffff : p & 0xffffff);
        }
        if (is_opaque(kind)) p |= 0xff000000;
        out.push_back(p);
    }
    return out;
}

std::vector<unsigned char> png_bytes(int w, int h, const std::vector<std::uint32_t>& argb, png_kind kind) {
    const std::vector<std::uint32_t> pixels = as_png_holds(argb, kind);
    std::vector<std::uint32_t> palette;
    if (is_palette(kind)) {
        // Entries are in order of first appearance and compared with their alpha, so one colour
        // with two alphas takes two entries.
        for (std::uint32_t p : pixels)
            if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
        if (palette.size() > (kind == png_kind::palette4_trns ? 16u : 256u)) on_error(nullptr, "too many colours");
    }
    const bool wide = is_16(kind);
    const int depth = wide ? 16 : kind == png_kind::palette4_trns ? 4 : 8;
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, w, h, depth, colour_type(kind),
                 kind == png_kind::rgba8_interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (is_palette(kind)) {
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (std::uint32_t p : palette) {
            colours.push_back({static_cast<png_byte>(channel(p, 0)), static_cast<png_byte>(channel(p, 1)),
                               static_cast<png_byte>(channel(p, 2))});
            alphas.push_back(static_cast<png_byte>(p >> 24));
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (kind != png_kind::palette) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    if (is_keyed(kind)) {
        png_color_16 key{};
        // Both forms of the key are filled in; libpng writes the one that suits the colour type.
        key.red = channel(rgb_key, 0);
        key.green = channel(rgb_key, 1);
        key.blue = channel(rgb_key, 2);
        key.gray = channel(grey_key, 1);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    // All rows are kept because an interlaced image is handed to libpng once per pass.
    std::vector<std::vector<unsigned char>> rows(h);
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned char>& row = rows[y];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[y * w + x];
            // Runs from -120 to 120; adding c below brings it to 122 at most, still under half of
            // 257, so rounding recovers the value.
            const int noise = (x * 7 + y * 13) % 241 - 120;
            if (is_palette(kind)) {
                const auto index = static_cast<unsigned>(std::find(palette.begin(), palette.end(), p) - palette.begin());
                // At depth 4 the even pixel starts a byte in its high half and the odd one fills
                // the low half: indices 3 and 10 give 0x3a. An odd width leaves the last low half
                // 0.
                if (depth == 4 && x % 2) row.back() |= static_cast<unsigned char>(index);
                else row.push_back(static_cast<unsigned char>(depth == 4 ? index << 4 : index));
                continue;
            }
            if (colour_type(kind) & PNG_COLOR_MASK_COLOR)
                for (int c = 0; c < 3; ++c) put_sample(row, channel(p, c), wide, noise + c);
            else
                put_sample(row, channel(p, 1), wide, noise);
            if (colour_type(kind) & PNG_COLOR_MASK_ALPHA) put_sample(row, p >> 24, wide, -noise);
        }
    }
    // Adam7 takes 7 passes, other kinds 1. Each pass gets every full row, and libpng picks the
    // pixels it needs.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) png_write_row(png, rows[y].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
