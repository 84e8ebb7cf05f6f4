#include "tga_writer.h"

#include <allegro.h>

#include <cstdint>

namespace {

void put_u16(unsigned char* at, int v) {
    at[0] = static_cast<unsigned char>(v & 0xff);
    at[1] = static_cast<unsigned char>(v >> 8 & 0xff);
}

// The library's own channel positions in a 32-bit pixel (what getr32 and
// the others read), taken once a frame.
struct layout {
    int r, g, b, a;
};

// Writes a row of w pixels as blue, green, red, alpha; returns the OR of
// the pixels, as they were.
std::uint32_t write_row(const std::uint32_t* source, int w, const layout& l, unsigned char* pixel) {
    std::uint32_t bits = 0;
    for (int i = 0; i < w; ++i, pixel += 4) {
        const std::uint32_t c = source[i];
        bits |= c;
        pixel[0] = static_cast<unsigned char>(c >> l.b);
        pixel[1] = static_cast<unsigned char>(c >> l.g);
        pixel[2] = static_cast<unsigned char>(c >> l.r);
        pixel[3] = static_cast<unsigned char>(c >> l.a);
    }
    return bits;
}

}  // namespace

void encode_tga(BITMAP* bmp, int x, int y, int w, int h, std::vector<unsigned char>& out) {
    const std::size_t start = out.size();
    out.resize(start + 18 + 4 * static_cast<std::size_t>(w) * h);
    unsigned char* header = out.data() + start;
    header[2] = 2;  // uncompressed true colour; id, colour map and origin stay 0
    put_u16(header + 12, w);
    put_u16(header + 14, h);
    header[16] = 32;
    const layout l{_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, _rgb_a_shift_32};
    unsigned char* pixel = header + 18;
    std::uint32_t bits = 0;
    for (int row = y + h - 1; row >= y; --row, pixel += 4 * static_cast<std::size_t>(w))
        bits |= write_row(reinterpret_cast<const std::uint32_t*>(bmp->line[row]) + x, w, l, pixel);
    header[17] = geta32(static_cast<int>(bits)) ? 8 : 0;
}
