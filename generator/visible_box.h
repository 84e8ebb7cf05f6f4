#pragma once
#include <cstdint>
#include <vector>

struct BITMAP;

// The alpha bits of a 32-bit pixel in the library's layout: a pixel is
// visible when one of them is set (geta != 0) and opaque when all are.
std::uint32_t alpha_bits();

// The smallest box of a 32-bit bitmap holding every visible pixel, its
// edges inclusive; right < left when no pixel is visible.
struct pixel_box {
    int left;
    int top;
    int right;
    int bottom;
};

// columns is scratch space, kept by the caller between calls.
pixel_box visible_box(const BITMAP* bmp, std::vector<std::uint32_t>& columns);

bool any_visible(const pixel_box& box);

// Whether a visible pixel lies on the outermost rows or columns of canvas,
// whose visible box is box.
bool reaches_edge(const BITMAP* canvas, const pixel_box& box);
