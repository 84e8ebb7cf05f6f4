#pragma once
#include <vector>

// The image format whose signature bytes open data: "PNG", "JPEG", "GIF",
// "BMP" or "WebP"; nullptr for anything else (TGA has no signature).
const char* image_format_of(const std::vector<unsigned char>& data);
