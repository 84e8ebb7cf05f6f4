#include "formats/tga_writer.h"

#include <allegro.h>

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "encode_tga stores each pixel as a little-endian word"
#endif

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
// the pixels, as they were. Each pixel is put together as one little-endian
// word, so that the compiler can do several at once.
std::uint32_t write_row(const std::uint32_t* source, int w, const layout& l, unsigned char* pixel) {
    std::uint32_t bits = 0;
    for (int i = 0; i < w; ++i) {
        const std::uint32_t c = source[i];
        bits |= c;
        const std::uint32_t tga = (c >> l.b & 0xff) | (c >> l.g & 0xff) << 8 | (c >> l.r & 0xff) << 16 | (c >> l.a & 0xff) << 24;
        std::memcpy(pixel + 4 * i, &tga, 4);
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
