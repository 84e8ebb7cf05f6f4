#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tga_header.h"

struct BITMAP;

// "" when the header gives 1 to max_image_side (image_limits.h) pixels each
// way, else the problem.
std::string tga_size_problem(const tga_header& header);

// How widely a TGA file is read.
enum class tga_kind {
    // The generator's sources and the frames it writes: true colour of 32
    // bits with alpha, no colour map, raw or run-length encoded, rows from
    // the top or the bottom, left to right.
    generated,
    // The images of the static cursors, made by hand and saved as the artist
    // likes: also 24-bit true colour (opaque), and colour-mapped with 8-bit
    // indices into a map of 24- or 32-bit entries.
    hand_made,
};

// Pixels 0xAARRGGBB in reading order, or what is wrong with the file.
struct tga_pixels {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> argb;
    std::string problem;
};

// A new 32-bit bitmap the caller destroys, or nullptr and what is wrong.
struct tga_image {
    BITMAP* image = nullptr;
    std::string problem;
    std::vector<unsigned char> bytes;  // the file's bytes as read, from load_tga
};

// Checks and decodes bytes of a TGA file of the given kind, 1 to
// max_image_side pixels each way. The colour map and every pixel must lie
// inside the file, every index inside the map, and each run-length packet
// inside its row; nothing is decoded from a file with a fault.
tga_pixels decode_tga(const std::vector<unsigned char>& data, tga_kind kind);

// Checks and decodes bytes into a new 32-bit bitmap, each pixel made by the
// library's colour call (makeacol32), as the library's own TGA loader makes
// them.
tga_image tga_bitmap(const std::vector<unsigned char>& data, tga_kind kind);

// Reads the regular file at path, if its size fits an image of at most
// max_image_side pixels each way, and decodes it into a new 32-bit bitmap,
// keeping the bytes read (none when it could not be read).
tga_image load_tga(const std::string& path, tga_kind kind);
