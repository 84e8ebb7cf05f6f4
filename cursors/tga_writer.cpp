#include "tga_writer.h"

#include <allegro.h>

#include <cstdint>

namespace {

void put_u16(unsigned char* at, int v) {
    at[0] = static_cast<unsigned char>(v & 0xff);
    at[1] = static_cast<unsigned char>(v >> 8 & 0xff);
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
    unsigned char* pixel = header + 18;
    int alpha_seen = 0;
    for (int row = y + h - 1; row >= y; --row) {
        const std::uint32_t* source = reinterpret_cast<const std::uint32_t*>(bmp->line[row]) + x;
        for (int i = 0; i < w; ++i, pixel += 4) {
            const int c = static_cast<int>(source[i]);
            pixel[0] = static_cast<unsigned char>(getb32(c));
            pixel[1] = static_cast<unsigned char>(getg32(c));
            pixel[2] = static_cast<unsigned char>(getr32(c));
            pixel[3] = static_cast<unsigned char>(geta32(c));
            alpha_seen |= pixel[3];
        }
    }
    header[17] = alpha_seen ? 8 : 0;
}
