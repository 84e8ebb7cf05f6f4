/*
 * Turns a 32-bit bitmap into the bytes of a PNG file and can write them to disk. encode_png checks
 * the bitmap, has deflate_png_rows compress the rows that pack_row supplies, then lets
 * write_chunks frame the finished stream through libpng, whose output write_bytes appends to one
 * vector. An error inside libpng is kept in png_failure and jumps back to write_chunks; every
 * failure reaches the caller as a problem text without bytes.
 */
#include "formats/png_writer.h"

#include <allegro.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/output_file.h"

#include "formats/png_rows.h"

namespace {

// A stream of 2.5 MiB goes out as chunks of 1, 1 and 0.5 MiB; a PNG reader joins them again, so
// the cuts may fall anywhere.
constexpr std::size_t idat_size = 1 << 20;  // bytes of image data per chunk, at most

// libpng reports errors through a callback that must not return: it keeps
// the message here and jumps back to encode_rows.
struct png_failure {
    std::jmp_buf jump;
    char message[200];
    bool out_of_memory;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown error");
    std::longjmp(failure->jump, 1);
}

// Drops warnings, which libpng would otherwise print to stderr.
void on_warning(png_structp, png_const_charp) {}

struct png_sink {
    std::vector<unsigned char>* bytes;
    png_failure* failure;
};

void write_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        sink->failure->out_of_memory = true;
    }
    // Raised after the catch block has ended, because png_error leaves by longjmp and must not
    // jump out of a handler that still holds the exception.
    if (sink->failure->out_of_memory) png_error(png, "out of memory");
}

// Nothing to flush in a vector, but the callback must exist: given none, libpng falls back to one
// that treats the sink as a FILE.
void flush_bytes(png_structp) {}

// Where each channel sits in a 32-bit pixel, found from the library's own
// colour maker, so any pixel layout works.
struct channel_shifts {
    int r, g, b, a;
};

// The number of zero bits below the lowest set one: 0x00ff0000 gives 16. A mask of 0 gives 0
// instead of looping for ever.
int lowest_bit(unsigned mask) {
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

channel_shifts shifts_of_library() {
    return {lowest_bit(static_cast<unsigned>(makeacol32(255, 0, 0, 0))),
            lowest_bit(static_cast<unsigned>(makeacol32(0, 255, 0, 0))),
            lowest_bit(static_cast<unsigned>(makeacol32(0, 0, 255, 0))),
            lowest_bit(static_cast<unsigned>(makeacol32(0, 0, 0, 255)))};
}

// One row of bmp as 8-bit RGB or RGBA samples.
void pack_row(BITMAP* bmp, int y, bool with_alpha, channel_shifts s, unsigned char* row) {
    // Only a memory bitmap's lines are read directly as pointers below; others go pixel by pixel
    // through the library.
    if (!is_memory_bitmap(bmp)) {
        for (int x = 0; x < bmp->w; ++x) {
            const int c = getpixel(bmp, x, y);
            *row++ = static_cast<unsigned char>(getr32(c));
            *row++ = static_cast<unsigned char>(getg32(c));
            *row++ = static_cast<unsigned char>(getb32(c));
            if (with_alpha) *row++ = static_cast<unsigned char>(geta32(c));
        }
        return;
    }
    const auto* __restrict line = reinterpret_cast<const std::uint32_t*>(bmp->line[y]);
    unsigned char* __restrict out = row;
    const int w = bmp->w;
    if (with_alpha) {
        for (int x = 0; x < w; ++x, out += 4) {
            const std::uint32_t c = line[x];
            // The cast keeps the low 8 bits, so no mask is needed: with s.r = 16, 0x80ff4020
            // shifts to 0x80ff and is stored as 0xff.
            out[0] = static_cast<unsigned char>(c >> s.r);
            out[1] = static_cast<unsigned char>(c >> s.g);
            out[2] = static_cast<unsigned char>(c >> s.b);
            out[3] = static_cast<unsigned char>(c >> s.a);
        }
    } else {
        for (int x = 0; x < w; ++x, out += 3) {
            const std::uint32_t c = line[x];
            out[0] = static_cast<unsigned char>(c >> s.r);
            out[1] = static_cast<unsigned char>(c >> s.g);
            out[2] = static_cast<unsigned char>(c >> s.b);
        }
    }
}

// libpng writes the signature, the header and the chunks around the image
// data deflated beforehand. Only plain locals live here, since an error
// jumps back over them. Returns nullptr when done, else the problem.
const char* write_chunks(png_structp png, png_infop info, BITMAP* bmp, bool with_alpha,
                         const std::vector<unsigned char>* image_data, png_sink* sink) {
    // Must come before any libpng call here that can fail. The message returned lies in the
    // caller's png_failure, so it outlives this frame.
    if (setjmp(sink->failure->jump)) return sink->failure->message;
    png_set_write_fn(png, sink, write_bytes, flush_bytes);
    // Depth and colour type must agree with what pack_row laid out: 3 or 4 samples of 8 bits a
    // pixel.
    png_set_IHDR(png, info, static_cast<png_uint_32>(bmp->w), static_cast<png_uint_32>(bmp->h), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t at = 0; at < image_data->size(); at += idat_size)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), image_data->data() + at,
                        std::min(idat_size, image_data->size() - at));
    // Written by hand like the IDAT chunks: png_write_end would refuse, as libpng itself has
    // compressed no image data.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return nullptr;
}

}  // namespace

png_encoded encode_png(BITMAP* bmp, bool with_alpha) {
    std::string problem;
    if (!bmp || bitmap_color_depth(bmp) != 32 || bmp->w < 1 || bmp->h < 1) {
        return {{}, "cannot be encoded: not a 32-bit image of at least one pixel"};
    }
    // Found once, then copied into pack, so the threads that call it share no changing state.
    const channel_shifts shifts = shifts_of_library();
    const auto pack = [bmp, with_alpha, shifts](int y, unsigned char* row) { pack_row(bmp, y, with_alpha, shifts, row); };
    std::vector<unsigned char> image_data;
    std::vector<unsigned char> bytes;
    try {
        deflated_rows rows =
            deflate_png_rows(bmp->h, static_cast<std::size_t>(bmp->w) * (with_alpha ? 4 : 3), pack, is_memory_bitmap(bmp));
        problem = std::move(rows.problem);
        image_data = std::move(rows.stream);
        // The extra 1024 bytes hold the signature, the header and 12 bytes of framing per chunk;
        // the vector still grows if that is too little.
        bytes.reserve(image_data.size() + 1024);
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    }
    if (!problem.empty()) return {{}, "cannot be encoded: " + problem};
    png_failure failure{};
    png_sink sink{&bytes, &failure};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failed creations, and the destroy call below accepts null pointers.
    const char* failed = info ? write_chunks(png, info, bmp, with_alpha, &image_data, &sink) : "out of memory";
    png_destroy_write_struct(&png, &info);
    if (failed) return {{}, std::string("cannot be encoded: ") + failed};
    return {std::move(bytes), ""};
}

std::string write_png_file(const std::string& path, BITMAP* bmp, bool with_alpha) {
    // Encoding finishes before the path is touched, so a failed encoding never reaches the disk.
    const png_encoded png = encode_png(bmp, with_alpha);
    if (!png.problem.empty()) return png.problem;
    return write_output_file(path, png.bytes.data(), png.bytes.size());
}
