/*
 * Turns the bytes of a TGA file into 0xAARRGGBB pixels and those into a 32-bit bitmap. The file
 * loader passes its bytes to the bitmap maker, which builds on the decoder. The decoder checks the
 * header first, by a narrower set of rules for generated files than for hand-made ones, then
 * derives offsets and sizes from it and walks the pixel data with them. Each step reports a fault
 * as a non-empty string, and later steps index memory on the strength of the earlier checks.
 */
#include "formats/tga_reader.h"

#include <allegro.h>

#include "formats/image_limits.h"
#include "formats/image_signature.h"
#include "formats/read_file.h"

namespace {

// Room for the largest image run-length encoded at its worst (5 bytes a
// pixel), with an image ID, a colour map and a footer; a larger file is not
// read at all.
constexpr long long max_file_size = 5LL * max_image_side * max_image_side + (1 << 20);

const char colour_map_not_supported[] = "TGA with a colour map is not supported";
const char pixel_data_ends_early[] = "TGA pixel data ends early";
const char run_length_data_ends_early[] = "run-length data ends early";

// Where and how the pixels of a file whose header passed are stored.
struct tga_layout {
    bool mapped;  // colour-mapped, else true colour
    bool rle;
    bool top_first;
    int width, height;
    std::size_t pixel_bytes;  // of one stored pixel: 1 (an index), 3 or 4
    int map_first, map_length;
    std::size_t map_entry_bytes;
    std::size_t map_at;   // where the colour map starts, after the image ID
    std::size_t body_at;  // where the pixels start, after the colour map
};

// Expects a header that passed the checks for its kind: the divisions by 8 are exact only because
// the bit counts were limited to 8, 24 or 32.
tga_layout layout_of(const tga_header& h) {
    tga_layout t{};
    t.mapped = h.image_type == 1 || h.image_type == 9;
    t.rle = h.image_type == 9 || h.image_type == 10;
    t.top_first = (h.descriptor & 0x20) != 0;
    t.width = h.width;
    t.height = h.height;
    t.pixel_bytes = t.mapped ? 1 : static_cast<std::size_t>(h.bits_per_pixel / 8);
    // For true colour the map fields stay 0 whatever the header holds in them, so body_at equals
    // map_at.
    if (t.mapped) {
        t.map_first = h.map_first;
        t.map_length = h.map_length;
        t.map_entry_bytes = static_cast<std::size_t>(h.map_entry_bits / 8);
    }
    t.map_at = tga_header_size + static_cast<std::size_t>(h.id_length);
    // With a 5-byte image ID and a map of 16 entries of 24 bits, map_at is 18 + 5 = 23 and body_at
    // is 23 + 16 * 3 = 71.
    t.body_at = t.map_at + static_cast<std::size_t>(t.map_length) * t.map_entry_bytes;
    return t;
}

// The checks both kinds share, made last, so a wrong image type or pixel depth is reported before
// a bad size.
std::string direction_and_size_problem(const tga_header& h) {
    if (h.descriptor & 0x10) return "right-to-left TGA is not supported";
    return tga_size_problem(h);
}

std::string generated_header_problem(const tga_header& h) {
    if (h.map_type != 0) return colour_map_not_supported;
    if (h.image_type != 2 && h.image_type != 10)
        return "not a true-colour TGA image (type " + std::to_string(h.image_type) + ")";
    if (h.bits_per_pixel != 32)
        return "not a 32-bit TGA image with alpha (" + std::to_string(h.bits_per_pixel) + " bits per pixel)";
    return direction_and_size_problem(h);
}

std::string colour_map_problem(const tga_header& h) {
    if (h.map_type != 1) return "colour-mapped TGA without a colour map (map type " + std::to_string(h.map_type) + ")";
    if (h.bits_per_pixel != 8)
        return "colour-mapped TGA with " + std::to_string(h.bits_per_pixel) +
               "-bit indices is not supported (8 bits only)";
    if (h.map_entry_bits != 24 && h.map_entry_bits != 32)
        return "colour map of " + std::to_string(h.map_entry_bits) + "-bit entries is not supported (24 or 32 bits)";
    // Entries may end at index 255 at the latest: 6 entries from index 250 give 256 and pass, 7
    // give 257 and are refused.
    if (h.map_length < 1 || h.map_first + h.map_length > 256)
        return "bad colour map: " + std::to_string(h.map_length) + " entries from index " +
               std::to_string(h.map_first) + " (8-bit indices reach 0 to 255)";
    return "";
}

std::string hand_made_header_problem(const tga_header& h) {
    const bool mapped = h.image_type == 1 || h.image_type == 9;
    if (!mapped && h.image_type != 2 && h.image_type != 10)
        return "not a true-colour or colour-mapped TGA image (type " + std::to_string(h.image_type) + ")";
    if (mapped) {
        const std::string problem = colour_map_problem(h);
        if (!problem.empty()) return problem;
    } else {
        if (h.map_type != 0) return colour_map_not_supported;
        if (h.bits_per_pixel != 24 && h.bits_per_pixel != 32)
            return "not a 24- or 32-bit TGA image (" + std::to_string(h.bits_per_pixel) + " bits per pixel)";
    }
    return direction_and_size_problem(h);
}

// Everything but the pixels: "" when the file's header and, for a
// hand-made image, its image ID and colour map are fine.
std::string layout_problem(const std::vector<unsigned char>& data, tga_kind kind, const tga_header_read& read) {
    // Comes first because a failed read leaves the header all zeros, which would otherwise be
    // reported as some other fault.
    if (!read.problem.empty()) return read.problem;
    if (kind == tga_kind::generated) return generated_header_problem(read.header);
    std::string problem = hand_made_header_problem(read.header);
    if (!problem.empty()) return problem;
    const tga_layout t = layout_of(read.header);
    // Ensures the whole colour map lies inside data, which pixel_colour relies on when it looks up
    // an entry. A file ending exactly at body_at passes here and fails in decode_body.
    if (data.size() < t.body_at) return t.mapped ? "colour map ends early" : pixel_data_ends_early;
    return "";
}

// Bytes are stored blue, green, red and perhaps alpha: 0x10 0x20 0x30 becomes 0xff302010. p[3] is
// read only for 4-byte pixels, since with 3 it belongs to the next pixel or lies past the data.
std::uint32_t colour_at(const unsigned char* p, std::size_t bytes) {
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
    // The map stores its first entry at map_at whatever index that entry has: with map_first 10
    // and 3-byte entries, index 12 is found at map_at + 6.
    colour = colour_at(&data[t.map_at + static_cast<std::size_t>(index - t.map_first) * t.map_entry_bytes],
                       t.map_entry_bytes);
    return "";
}

// Decodes the stored rows into argb, rows in reading order.
std::string decode_body(const std::vector<unsigned char>& data, const tga_layout& t, std::vector<std::uint32_t>& argb) {
    std::size_t at = t.body_at;
    for (int stored = 0; stored < t.height; ++stored) {
        // Rows stored from the bottom are flipped here: with a height of 3, stored row 0 goes to y
        // 2.
        const int y = t.top_first ? stored : t.height - 1 - stored;
        std::uint32_t* row = &argb[static_cast<std::size_t>(y) * t.width];
        int done = 0;
        while (done < t.width) {
            // An uncompressed row is handled as a single packet of the full width, so the loop
            // body runs once for it.
            int count = t.width;
            bool run = false;
            if (t.rle) {
                if (at >= data.size()) return run_length_data_ends_early;
                const unsigned char head = data[at++];
                // The low seven bits hold the count less one, the top bit marks a run: 0x83 is one
                // stored pixel repeated 4 times, 0x02 is 3 separate pixels.
                count = (head & 0x7f) + 1;
                run = (head & 0x80) != 0;
                // Checked before any pixel is written, as it keeps row[done + i] inside the row.
                if (done + count > t.width) return "run-length packet crosses a row end";
            }
            const std::size_t need = run ? t.pixel_bytes : t.pixel_bytes * count;
            // The first test keeps the unsigned subtraction from wrapping round. It matters for an
            // uncompressed generated file, whose image ID may reach past the end of data, as
            // layout_problem compares body_at with the size only for hand-made files.
            if (at > data.size() || data.size() - at < need)
                return t.rle ? run_length_data_ends_early : pixel_data_ends_early;
            for (int i = 0; i < count; ++i) {
                // In a run each pass reads the same stored pixel; otherwise i steps through the
                // packet.
                const std::string problem = pixel_colour(data, t, run ? at : at + t.pixel_bytes * i, row[done + i]);
                if (!problem.empty()) return problem;
            }
            at += need;
            done += count;
        }
    }
    return "";
}

}  // namespace

// Header sizes are two-byte numbers, so 0 and values up to 65535 can arrive here. Passing this
// check is what bounds the pixel buffer decode_tga allocates.
std::string tga_size_problem(const tga_header& h) {
    if (h.width >= 1 && h.width <= max_image_side && h.height >= 1 && h.height <= max_image_side) return "";
    return "bad TGA size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " (1 to " +
           std::to_string(max_image_side) + " each way)";
}

tga_pixels decode_tga(const std::vector<unsigned char>& data, tga_kind kind) {
    tga_pixels out;
    // A generated file is never another format's; a hand-made one is judged as TGA data only.
    if (const char* format = kind == tga_kind::generated ? image_format_of(data) : nullptr) {
        out.problem = std::string("a ") + format + " image, not TGA data";
        return out;
    }
    const tga_header_read read = read_tga_header(data.data(), data.size());
    out.problem = layout_problem(data, kind, read);
    if (!out.problem.empty()) return out;
    const tga_layout t = layout_of(read.header);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(t.width) * t.height);
    // Decodes into a local buffer that is moved to the result only on success, so a file failing
    // halfway returns no pixels and a size of 0 x 0.
    out.problem = decode_body(data, t, argb);
    if (!out.problem.empty()) return out;
    out.w = t.width;
    out.h = t.height;
    out.argb = std::move(argb);
    return out;
}

tga_image tga_bitmap(const std::vector<unsigned char>& data, tga_kind kind) {
    const tga_pixels pixels = decode_tga(data, kind);
    if (!pixels.problem.empty()) return {nullptr, pixels.problem, {}};
    // The depth is given explicitly, so the result doesn't depend on the library's current colour
    // depth.
    BITMAP* bmp = create_bitmap_ex(32, pixels.w, pixels.h);
    if (!bmp) return {nullptr, "cannot create the bitmap", {}};
    // The decoded pixels lie row after row without gaps, so p simply runs on across rows, while
    // each bitmap row is reached through its own line pointer.
    const std::uint32_t* p = pixels.argb.data();
    for (int y = 0; y < pixels.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bmp->line[y]);
        for (int x = 0; x < pixels.w; ++x, ++p)
            row[x] = static_cast<std::uint32_t>(makeacol32((*p >> 16) & 255, (*p >> 8) & 255, *p & 255, *p >> 24));
    }
    return {bmp, "", {}};
}

tga_image load_tga(const std::string& path, tga_kind kind) {
    const std::string side = std::to_string(max_image_side);
    whole_file read = read_regular_file(path, max_file_size,
                                        "file too large for a TGA image of at most " + side + " x " + side + " pixels");
    if (!read.problem.empty()) return {nullptr, read.problem, {}};
    tga_image loaded = tga_bitmap(read.bytes, kind);
    // Moved only after decoding, which still reads them. The bytes are kept even when decoding
    // failed, so a result may carry both a problem and bytes.
    loaded.bytes = std::move(read.bytes);
    return loaded;
}
