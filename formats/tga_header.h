#pragma once
#include <cstddef>
#include <string>

// The 18 bytes every TGA file starts with; numbers of two bytes are
// little-endian. The byte offset of each field is given before it.
struct tga_header {
    int id_length;       //  0: bytes of the image ID that follows the header
    int map_type;        //  1: 1 when a colour map follows the ID, else 0
    int image_type;      //  2: 1 colour-mapped, 2 true colour; 9 and 10 the same run-length encoded
    int map_first;       //  3: the index of the colour map's first entry
    int map_length;      //  5: entries in the colour map
    int map_entry_bits;  //  7: bits of one colour map entry
                         //  8: the image's place on a screen (4 bytes, unused; written as 0)
    int width;           // 12
    int height;          // 14
    int bits_per_pixel;  // 16: of one stored pixel (an index when colour-mapped)
    int descriptor;      // 17: 0x0f alpha bits, 0x10 rows right to left, 0x20 rows from the top
};

constexpr std::size_t tga_header_size = 18;

struct tga_header_read {
    tga_header header;
    std::string problem;
};

// The header at the start of size bytes at data; a problem when they are
// fewer than a header.
tga_header_read read_tga_header(const unsigned char* data, std::size_t size);

// Writes header as the tga_header_size bytes at `at`, each field as
// read_tga_header reads it (a field's value beyond its bytes is cut).
void write_tga_header(const tga_header& header, unsigned char* at);
