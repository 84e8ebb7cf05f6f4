#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How tga_file stores an image.
struct tga_layout {
    int type = 2;          // 1 colour-mapped, 2 true colour; 9 and 10 the same run-length encoded
    int bpp = 32;          // stored bits per pixel: 24 or 32, or 8 (an index) when colour-mapped
    bool top_first = true;
    int map_first = 0;     // colour-mapped: the first entry's index
    int map_entry_bits = 24;
    std::vector<std::uint32_t> map;  // colour-mapped: entries as 0xAARRGGBB
    std::string id;        // the image ID field
};

// Bytes of a w x h TGA image. pixels are in reading order: 0xAARRGGBB for
// true colour, indices for colour-mapped. Run-length types pack runs of equal
// pixels and raw packets, never across a row.
std::vector<unsigned char> tga_file(int w, int h, const tga_layout& layout, const std::vector<std::uint32_t>& pixels);
