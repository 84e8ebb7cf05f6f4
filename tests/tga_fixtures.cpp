/*
 * Builds a TGA image in memory by appending to one vector in file order: header, image ID, colour
 * map if mapped, then rows. Map entries and pixels share one colour writer; types 9 and up go
 * through a packer that starts afresh on each row. The caller supplies at least w * h pixels.
 */
#include "tga_fixtures.h"

namespace {

// Low byte first, as TGA stores 16-bit fields: 300 becomes 44, 1.
void put_word(std::vector<unsigned char>& d, int v) {
    d.push_back(static_cast<unsigned char>(v & 255));
    d.push_back(static_cast<unsigned char>((v >> 8) & 255));
}

// Byte order is blue, green, red, then alpha at 32 bits only.
void put_colour(std::vector<unsigned char>& d, std::uint32_t argb, int bits) {
    if (bits == 8) {
        d.push_back(static_cast<unsigned char>(argb));
        return;
    }
    d.push_back(argb & 255);
    d.push_back((argb >> 8) & 255);
    d.push_back((argb >> 16) & 255);
    if (bits == 32) d.push_back(argb >> 24);
}

void put_rle_row(std::vector<unsigned char>& d, const std::uint32_t* row, int w, int bits) {
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 128 && row[x + run] == row[x]) ++run;
        if (run > 1) {
            // The top bit marks a run and the other seven hold its length less one, hence the
            // limit of 128: three equal pixels give 0x82.
            d.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
            put_colour(d, row[x], bits);
            x += run;
            continue;
        }
        // Stops before a pixel that starts a run: A B C C gives raw A B, then a run of C.
        int raw = 1;
        while (x + raw < w && raw < 128 && (x + raw + 1 >= w || row[x + raw] != row[x + raw + 1])) ++raw;
        d.push_back(static_cast<unsigned char>(raw - 1));
        for (int i = 0; i < raw; ++i) put_colour(d, row[x + i], bits);
        x += raw;
    }
}

}  // namespace

std::vector<unsigned char> tga_file(int w, int h, const tga_layout& layout, const std::vector<std::uint32_t>& pixels) {
    const bool mapped = layout.type == 1 || layout.type == 9;
    std::vector<unsigned char> d;
    d.push_back(static_cast<unsigned char>(layout.id.size()));
    d.push_back(mapped ? 1 : 0);
    d.push_back(static_cast<unsigned char>(layout.type));
    put_word(d, mapped ? layout.map_first : 0);
    put_word(d, mapped ? static_cast<int>(layout.map.size()) : 0);
    d.push_back(static_cast<unsigned char>(mapped ? layout.map_entry_bits : 0));
    put_word(d, 0);
    put_word(d, 0);
    put_word(d, w);
    put_word(d, h);
    d.push_back(static_cast<unsigned char>(layout.bpp));
    // When mapped, alpha depth comes from the map's entries, as the pixels are only indices.
    d.push_back(static_cast<unsigned char>((layout.bpp == 32 || (mapped && layout.map_entry_bits == 32) ? 8 : 0) |
                                           (layout.top_first ? 0x20 : 0)));
    d.insert(d.end(), layout.id.begin(), layout.id.end());
    if (mapped)
        for (std::uint32_t entry : layout.map) put_colour(d, entry, layout.map_entry_bits);
    for (int stored = 0; stored < h; ++stored) {
        // Bottom-first with h = 3 stores rows 2, 1, 0.
        const int y = layout.top_first ? stored : h - 1 - stored;
        const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * w];
        if (layout.type >= 9)
            put_rle_row(d, row, w, layout.bpp);
        else
            for (int x = 0; x < w; ++x) put_colour(d, row[x], layout.bpp);
    }
    return d;
}
