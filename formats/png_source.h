#pragma once
#include <string>
#include <vector>

struct BITMAP;

// Decodes bytes of a PNG file with transparency (RGBA, grey with alpha, or
// any colour type with a tRNS chunk; 16-bit samples rounded to 8 bits), 1 to
// max_image_side (image_limits.h) pixels each way, into a new 32-bit bitmap.
// Samples are taken as stored: no gamma or colour-profile correction. On
// failure returns nullptr and sets problem to what is wrong.
BITMAP* load_png_bytes(const std::vector<unsigned char>& data, std::string& problem);

// Reads a PNG file of a size that fits such an image and decodes it.
BITMAP* load_checked_png(const std::string& path, std::string& problem);
