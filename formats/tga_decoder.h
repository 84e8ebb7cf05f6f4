#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BITMAP;

// The sheet's own TGA decoder; the library's loader never sees a frame.
//
// The images of the static cursors are made by hand and saved as the artist
// likes, so they are read more widely than the generated frames, by this
// decoder: true colour
// of 24 or 32 bits, or colour-mapped with 8-bit indices into a map of 24- or
// 32-bit entries; raw or run-length encoded; rows from the top or the
// bottom, left to right; 1 to 4096 pixels each way. The colour map and every
// pixel must lie inside the file, every index inside the map, and each
// run-length packet inside its row.

// Checks and decodes bytes of such a TGA file into pixels 0xAARRGGBB in
// reading order (24-bit colours opaque). Returns "" when the file is fine,
// else what is wrong with it.
std::string decode_static_tga(const std::vector<unsigned char>& data, int& width, int& height,
                              std::vector<std::uint32_t>& argb);

// Checks and decodes bytes into a new 32-bit bitmap; nullptr and problem on
// failure.
BITMAP* load_static_tga_bytes(const std::vector<unsigned char>& data, std::string& problem);

// Reads, checks and decodes the file at path.
BITMAP* load_static_tga(const std::string& path, std::string& problem);

// Reads a generated frame: it must pass the strict check of the generator's
// own TGAs (tga_check.h), with its messages, and is then decoded here.
BITMAP* load_generated_tga(const std::string& path, std::string& problem);
