#pragma once
#include <cstdint>
#include <vector>

// The kinds of PNG file a source image may come as, and three it may not
// (no transparency information).
enum class png_kind {
    rgba8, rgba16, rgba8_interlaced, grey_alpha8, grey_alpha16, palette_trns, palette4_trns, rgb_trns, grey_trns,
    rgb8, grey8, palette,
};

// The picture argb (0xAARRGGBB in reading order) as that kind can hold it:
// grey kinds take the green channel for all three; keyed kinds (rgb_trns,
// grey_trns) make alpha 0 below 128, else 255, with every transparent pixel
// of the key colour; kinds without transparency make alpha 255.
std::vector<std::uint32_t> as_png_holds(const std::vector<std::uint32_t>& argb, png_kind kind);

// Bytes of a PNG file of the given kind holding as_png_holds(argb, kind).
// The 16-bit kinds store each 8-bit value v as 257 v plus a little noise
// (at most 120 either way), so that only rounding to nearest gives v back.
// The palette kinds need at most 256 (16) colours.
std::vector<unsigned char> png_bytes(int w, int h, const std::vector<std::uint32_t>& argb, png_kind kind);
