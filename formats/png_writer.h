#pragma once
#include <string>
#include <vector>

struct BITMAP;

// Encodes a 32-bit bitmap as a PNG image with libpng, quickly (a low zlib
// level and one fixed filter): 8-bit RGB, or RGBA when with_alpha. Colours
// are read through the library's own accessors, so any pixel layout works.
// The bytes, or none and what is wrong.
struct png_encoded {
    std::vector<unsigned char> bytes;
    std::string problem;
};
png_encoded encode_png(BITMAP* bmp, bool with_alpha);

// Encodes bmp and writes it to path through a temporary file beside it,
// renamed over path only once it is complete: a failure leaves an earlier
// file at path as it was. "" when written, else the problem ("cannot be
// written: ...").
std::string write_png_file(const std::string& path, BITMAP* bmp, bool with_alpha);
