/*
 * Decodes TGA bytes into 0xAARRGGBB pixels without Allegro's loader and copies them into a 32-bit
 * bitmap. decode_static_tga has check_header fill a tga_layout, makes sure the colour map is
 * inside the data, and then lets decode_body walk the rows, with pixel_colour turning each stored
 * pixel into a colour. The byte position in decode_body advances only past bytes already known to
 * exist. load_static_tga and load_generated_tga share this path; the second first puts the bytes
 * through check_tga_bytes, which accepts fewer kinds of image.
 */
#include "formats/tga_decoder.h"

#include <allegro.h>

#include "formats/read_file.h"
#include "formats/tga_check.h"

namespace {

constexpr std::size_t header_size = 18;
constexpr int max_side = 4096;
// The largest image run-length encoded at its worst (5 bytes a pixel), with
// an image ID, a colour map and a footer; a larger file is not read at all.
constexpr long long max_file_size = 5LL * max_side * max_side + (1 << 20);
const char too_large[] = "file too large for a TGA image of at most 4096 x 4096 pixels";

int word_at(const std::vector<unsigned char>& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }

struct tga_layout {
    bool mapped;      // colour-mapped, else true colour
    bool rle;
    int width, height;
    int pixel_bytes;  // bytes of one stored pixel: 1 (an index), 3 or 4
    int map_first, map_length, map_entry_bytes;
    bool top_first;
    std::size_t map_at;  // where the colour map starts
};

// Fills t while it checks, so t is complete only when the returned message is empty.
std::string check_header(const std::vector<unsigned char>& data, tga_layout& t) {
    if (data.size() < header_size) return "not a TGA image (file too short)";
    const int map_type = data[1];
    const int image_type = data[2];
    const int bpp = data[16];
    const int descriptor = data[17];
    // Types 1 and 9 are colour-mapped, 2 and 10 true colour; 9 and 10 are the run-length encoded
    // forms.
    t.mapped = image_type == 1 || image_type == 9;
    t.rle = image_type == 9 || image_type == 10;
    t.width = word_at(data, 12);
    t.height = word_at(data, 14);
    t.top_first = (descriptor & 0x20) != 0;
    // The image ID, up to 255 bytes long, sits between header and map; its content is skipped.
    t.map_at = header_size + data[0];
    if (!t.mapped && image_type != 2 && image_type != 10)
        return "not a true-colour or colour-mapped TGA image (type " + std::to_string(image_type) + ")";
    if (t.mapped) {
        t.map_first = word_at(data, 3);
        t.map_length = word_at(data, 5);
        const int entry_bits = data[7];
        if (map_type != 1) return "colour-mapped TGA without a colour map (map type " + std::to_string(map_type) + ")";
        if (bpp != 8)
            return "colour-mapped TGA with " + std::to_string(bpp) + "-bit indices is not supported (8 bits only)";
        if (entry_bits != 24 && entry_bits != 32)
            return "colour map of " + std::to_string(entry_bits) + "-bit entries is not supported (24 or 32 bits)";
        // Keeps the map within what an 8-bit index can reach: 10 entries from index 250 make 260
        // and are refused, 256 entries from index 0 just fit.
        if (t.map_length < 1 || t.map_first + t.map_length > 256)
            return "bad colour map: " + std::to_string(t.map_length) + " entries from index " +
                   std::to_string(t.map_first) + " (8-bit indices reach 0 to 255)";
        t.map_entry_bytes = entry_bits / 8;
        t.pixel_bytes = 1;
    } else {
        if (map_type != 0) return "TGA with a colour map is not supported";
        if (bpp != 24 && bpp != 32)
            return "not a 24- or 32-bit TGA image (" + std::to_string(bpp) + " bits per pixel)";
        // A zero map size makes the pixels start right after the image ID.
        t.map_first = t.map_length = t.map_entry_bytes = 0;
        t.pixel_bytes = bpp / 8;
    }
    if (descriptor & 0x10) return "right-to-left TGA is not supported";
    if (t.width < 1 || t.width > max_side || t.height < 1 || t.height > max_side)
        return "bad TGA size " + std::to_string(t.width) + " x " + std::to_string(t.height) + " (1 to 4096 each way)";
    return "";
}

std::uint32_t colour_at(const unsigned char* p, int bytes) {
    // Stored order is blue, green, red, then alpha: 3 bytes 0x10 0x20 0x30 become 0xFF302010.
    const std::uint32_t alpha = bytes == 4 ? p[3] : 255u;
    return alpha << 24 | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// Turns the stored pixel at p into a colour; for a colour-mapped image checks
// the index against the map.
std::string pixel_colour(const std::vector<unsigned char>& data, const tga_layout& t, std::size_t p,
                         std::uint32_t& colour) {
    if (!t.mapped) {
        colour = colour_at(&data[p], t.pixel_bytes);
        return "";
    }
    const int index = data[p];
    if (index < t.map_first || index >= t.map_first + t.map_length)
        return "colour index " + std::to_string(index) + " is outside the colour map (entries " +
               std::to_string(t.map_first) + " to " + std::to_string(t.map_first + t.map_length - 1) + ")";
    // The map stores only entries from map_first on: with map_first 16 and 3-byte entries, index
    // 18 is 6 bytes into the map.
    const std::size_t entry = t.map_at + static_cast<std::size_t>(index - t.map_first) * t.map_entry_bytes;
    colour = colour_at(&data[entry], t.map_entry_bytes);
    return "";
}

// Decodes the stored rows from at into argb, rows in reading order.
std::string decode_body(const std::vector<unsigned char>& data, const tga_layout& t, std::size_t at,
                        std::vector<std::uint32_t>& argb) {
    const std::size_t bytes = static_cast<std::size_t>(t.pixel_bytes);
    for (int stored = 0; stored < t.height; ++stored) {
        // Bottom-up files store the last row first: of 3 rows, stored row 0 goes to y = 2.
        const int y = t.top_first ? stored : t.height - 1 - stored;
        std::uint32_t* row = &argb[static_cast<std::size_t>(y) * t.width];
        int done = 0;
        while (done < t.width) {
            // Raw data has no packet heads, so a whole row is treated as one packet of width
            // pixels.
            int count = t.width;
            bool run = false;
            if (t.rle) {
                if (at >= data.size()) return "run-length data ends early";
                const unsigned char head = data[at++];
                count = (head & 0x7f) + 1;
                run = (head & 0x80) != 0;
                // Tested before any pixel is written, since row[done + i] would otherwise spill
                // into the next row or past argb.
                if (done + count > t.width) return "run-length packet crosses a row end";
            }
            const std::size_t need = run ? bytes : bytes * count;
            // at is at most data.size() here: the caller checked where the body starts, and each
            // step forward was covered by a test.
            if (data.size() - at < need)
                return t.rle ? "run-length data ends early" : "TGA pixel data ends early";
            for (int i = 0; i < count; ++i) {
                const std::string problem = pixel_colour(data, t, run ? at : at + bytes * i, row[done + i]);
                if (!problem.empty()) return problem;
            }
            at += need;
            done += count;
        }
    }
    return "";
}

}  // namespace

std::string decode_static_tga(const std::vector<unsigned char>& data, int& width, int& height,
                              std::vector<std::uint32_t>& argb) {
    argb.clear();
    tga_layout t{};
    std::string problem = check_header(data, t);
    if (!problem.empty()) return problem;
    const std::size_t map_bytes = static_cast<std::size_t>(t.map_length) * t.map_entry_bytes;
    // The size is compared first because data.size() - t.map_at is unsigned and would wrap when
    // the image ID is cut short.
    if (data.size() < t.map_at || data.size() - t.map_at < map_bytes)
        return t.mapped ? "colour map ends early" : "TGA pixel data ends early";
    argb.assign(static_cast<std::size_t>(t.width) * t.height, 0);
    problem = decode_body(data, t, t.map_at + map_bytes, argb);
    if (!problem.empty()) {
        // Rows decoded before the failure are dropped; width and height have not been touched.
        argb.clear();
        return problem;
    }
    width = t.width;
    height = t.height;
    return "";
}

BITMAP* load_static_tga_bytes(const std::vector<unsigned char>& data, std::string& problem) {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> argb;
    problem = decode_static_tga(data, w, h, argb);
    if (!problem.empty()) return nullptr;
    BITMAP* bmp = create_bitmap_ex(32, w, h);
    if (!bmp) {
        problem = "cannot create the bitmap";
        return nullptr;
    }
    // argb holds rows without gaps, so p simply runs on, while each bitmap row is reached through
    // bmp->line. makeacol32 puts the channels where Allegro's current 32-bit format expects them.
    const std::uint32_t* p = argb.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++p)
            reinterpret_cast<std::uint32_t*>(bmp->line[y])[x] =
                static_cast<std::uint32_t>(makeacol32((*p >> 16) & 255, (*p >> 8) & 255, *p & 255, *p >> 24));
    return bmp;
}

BITMAP* load_static_tga(const std::string& path, std::string& problem) {
    std::vector<unsigned char> data;
    problem = read_regular_file(path, max_file_size, too_large, data);
    return problem.empty() ? load_static_tga_bytes(data, problem) : nullptr;
}

BITMAP* load_generated_tga(const std::string& path, std::string& problem) {
    std::vector<unsigned char> data;
    problem = read_regular_file(path, max_file_size, too_large, data);
    // check_tga_bytes runs first so its narrower limits and its messages win; the decoder then
    // repeats its own header checks.
    if (problem.empty()) problem = check_tga_bytes(data);
    return problem.empty() ? load_static_tga_bytes(data, problem) : nullptr;
}
