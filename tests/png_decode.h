#pragma once
#include <string>
#include <vector>

struct BITMAP;

// A PNG image decoded with libpng, as it is stored: 8-bit samples, RGB or
// RGBA in reading order.
struct decoded_png {
    int width = 0;
    int height = 0;
    bool has_alpha = false;
    std::vector<unsigned char> samples;
    std::string problem;  // "" when it decoded
};

decoded_png decode_png(const std::vector<unsigned char>& bytes);

// The PNG file at path as a new 32-bit bitmap (opaque where it has no
// alpha), or nullptr.
BITMAP* load_png_bitmap(const std::string& path);
