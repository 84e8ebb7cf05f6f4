#pragma once
#include <string>
#include <vector>

struct BITMAP;

// Checks that bytes hold a TGA file the library's loader reads safely and
// exactly: no colour map, raw or run-length encoded true colour, 32 bits per
// pixel, left-to-right, 1 to 4096 pixels each way, and a body that covers
// every pixel (run-length packets inside their row and inside the file).
// Returns "" when the file is fine, else what is wrong with it.
std::string check_tga_bytes(const std::vector<unsigned char>& data);

// Checks and loads bytes of a TGA file; the loader sees exactly the checked
// bytes. On failure returns nullptr and sets problem to what is wrong.
BITMAP* load_tga_bytes(const std::vector<unsigned char>& data, std::string& problem);

// Reads, checks and loads a 32-bit TGA image. On failure returns nullptr
// and sets problem to what is wrong ("no such file", ...).
BITMAP* load_checked_tga(const std::string& path, std::string& problem);
