#pragma once
#include <string>
#include <vector>

struct BITMAP;

struct png_source_image {
    BITMAP* image = nullptr;  // the caller's to destroy
    std::string problem;      // what is wrong, when there is no image
    std::string notice;       // what was left aside in an image that loaded, or ""
    std::vector<unsigned char> bytes;  // the file's bytes as read, from load_checked_png
};

// Decodes bytes of a PNG file with transparency (RGBA, grey with alpha, or
// any colour type with a tRNS chunk; 16-bit samples rounded to 8 bits), 1 to
// max_image_side (image_limits.h) pixels each way, into a new 32-bit bitmap.
// Samples are taken as stored: no gamma or colour-profile correction.
// Decoding stops at the last row the header gives: compressed data past it
// is not inflated, and its notice says so.
png_source_image load_png_bytes(const std::vector<unsigned char>& data);

// Reads a PNG file of a size that fits such an image and decodes it,
// keeping the bytes read (none when it could not be read).
png_source_image load_checked_png(const std::string& path);
