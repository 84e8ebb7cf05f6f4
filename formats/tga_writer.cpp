#include "formats/tga_writer.h"

#include <allegro.h>

#include <cstdint>
#include <cstring>

#include "formats/tga_header.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "encode_tga stores each pixel as a little-endian word"
#endif

namespace {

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
    out.resize(start + tga_header_size + 4 * static_cast<std::size_t>(w) * h);
    const layout l{_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, _rgb_a_shift_32};
    unsigned char* pixel = out.data() + start + tga_header_size;
    std::uint32_t bits = 0;
    for (int row = y + h - 1; row >= y; --row, pixel += 4 * static_cast<std::size_t>(w))
        bits |= write_row(reinterpret_cast<const std::uint32_t*>(bmp->line[row]) + x, w, l, pixel);
    // Uncompressed true colour, rows from the bottom; no image ID, no colour map.
    tga_header header{};
    header.image_type = 2;
    header.width = w;
    header.height = h;
    header.bits_per_pixel = 32;
    header.descriptor = geta32(static_cast<int>(bits)) ? 8 : 0;
    write_tga_header(header, out.data() + start);
}
