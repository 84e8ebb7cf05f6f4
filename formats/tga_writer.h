#pragma once
#include <vector>

struct BITMAP;

// Appends to out the TGA file of the w x h box of the 32-bit bitmap bmp whose
// top-left pixel is (x, y), byte for byte as the library's writer
// (save_bitmap) stores it: an uncompressed true-colour header, the rows
// from the bottom up, each pixel as blue, green, red, alpha, and the
// descriptor byte saying 8 alpha bits only when some pixel's alpha is not 0.
// The box must lie inside bmp.
void encode_tga(BITMAP* bmp, int x, int y, int w, int h, std::vector<unsigned char>& out);
