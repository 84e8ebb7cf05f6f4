#include "formats/png_source.h"

#include <allegro.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/image_limits.h"
#include "formats/image_signature.h"
#include "formats/read_file.h"

namespace {

// Room for the largest image stored uncompressed at 16 bits a channel (8
// bytes a pixel), with room for other chunks; a larger file is not read.
constexpr long long max_file_size = 8LL * max_image_side * max_image_side + (8 << 20);

// What the decoder works on. libpng reports errors through a callback that
// must not return: it keeps the message here and jumps back to decode, so
// everything that lives across the jump lives here, outside decode's frame.
// The file is handed to libpng's progressive reader, which, unlike the
// sequential one, stops inflating at the first byte past the rows the header
// promises instead of inflating whatever follows to find the stream's end.
struct png_job {
    std::jmp_buf jump;
    char message[200];
    std::vector<unsigned char> samples;  // RGBA, 8 bits each, in reading order
    std::vector<png_bytep> rows;
    int width;
    int height;
    int last_pass;
    bool rows_done;  // the last row of the last pass came
    bool ended;        // the end chunk came
    bool data_beyond;  // the image data goes on past the last row
    std::string problem;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* job = static_cast<png_job*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message ? message : "unknown error");
    std::longjmp(job->jump, 1);
}

// libpng's words for compressed data past the image's last row.
void on_warning(png_structp png, png_const_charp message) {
    auto* job = static_cast<png_job*>(png_get_error_ptr(png));
    if (message && (std::strstr(message, "Extra compress") || std::strstr(message, "Too much image data")))
        job->data_beyond = true;
}

const char* colour_type_name(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return "grey";
        case PNG_COLOR_TYPE_PALETTE: return "palette";
        default: return "RGB";
    }
}

// The picture's size and whether it can be read at all; "" when it can.
std::string check_header(png_structp png, png_infop info) {
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w < 1 || w > max_image_side || h < 1 || h > max_image_side)
        return "bad PNG size " + std::to_string(w) + " x " + std::to_string(h) + " (1 to " +
               std::to_string(max_image_side) + " each way)";
    const int colour_type = png_get_color_type(png, info);
    if (!(colour_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        return std::string("not a PNG image with alpha (") + colour_type_name(colour_type) +
               ", no transparency): save it with an alpha channel, transparent where the map shows through";
    return "";
}

// Every kind of pixel the header allows becomes 8-bit RGBA.
void ask_for_rgba8(png_structp png, png_infop info) {
    const int colour_type = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!(colour_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// A message of libpng's as a problem of the file.
std::string libpng_problem(const char* message) { return std::string("bad PNG data (") + message + ")"; }

// Once the header is read: checks it and makes room for the rows.
void on_header(png_structp png, png_infop info) {
    auto* job = static_cast<png_job*>(png_get_progressive_ptr(png));
    job->problem = check_header(png, info);
    if (!job->problem.empty()) png_error(png, "");
    ask_for_rgba8(png, info);
    job->width = static_cast<int>(png_get_image_width(png, info));
    job->height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != 4 * static_cast<std::size_t>(job->width)) {
        job->problem = "the PNG image does not convert to 8-bit RGBA";
        png_error(png, "");
    }
    job->samples.resize(4 * static_cast<std::size_t>(job->width) * job->height);
    job->rows.resize(job->height);
    for (int y = 0; y < job->height; ++y)
        job->rows[y] = job->samples.data() + 4 * static_cast<std::size_t>(job->width) * y;
    job->last_pass = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE ? 0 : 6;
}

// Each row of the image in each pass (with no new pixels, where the pass
// has none of that row's); an interlaced row is laid over what the earlier
// passes gave.
void on_row(png_structp png, png_bytep row, png_uint_32 y, int pass) {
    auto* job = static_cast<png_job*>(png_get_progressive_ptr(png));
    if (y >= static_cast<png_uint_32>(job->height)) return;
    if (row) png_progressive_combine_row(png, job->rows[y], row);
    if (pass == job->last_pass && y + 1 == static_cast<png_uint_32>(job->height)) job->rows_done = true;
}

void on_end(png_structp png, png_infop) { static_cast<png_job*>(png_get_progressive_ptr(png))->ended = true; }

// Fills job.samples, or sets job.problem; true when the picture decoded.
bool decode(png_job& job, const std::vector<unsigned char>& data) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        job.problem = "out of memory";
        return false;
    }
    if (setjmp(job.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (job.problem.empty()) job.problem = libpng_problem(job.message);
        return false;
    }
    png_set_progressive_read_fn(png, &job, on_header, on_row, on_end);
    png_process_data(png, info, const_cast<png_bytep>(data.data()), data.size());
    png_destroy_read_struct(&png, &info, nullptr);
    // Rows missing (a stream that ends before them) or no end chunk.
    if (!job.rows_done || !job.ended) {
        job.problem = "PNG data ends early";
        return false;
    }
    return true;
}

}  // namespace

png_source_image load_png_bytes(const std::vector<unsigned char>& data) {
    const char* format = image_format_of(data);
    if (!format || std::strcmp(format, "PNG") != 0)
        return {nullptr, format ? std::string("a ") + format + " image, not PNG data" : "not a PNG image", "", {}};
    png_job job{};
    if (!decode(job, data)) return {nullptr, job.problem, "", {}};
    BITMAP* bmp = create_bitmap_ex(32, job.width, job.height);
    if (!bmp)
        return {nullptr, "cannot create a " + std::to_string(job.width) + " x " + std::to_string(job.height) + " bitmap",
                "", {}};
    const unsigned char* s = job.samples.data();
    for (int y = 0; y < job.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bmp->line[y]);
        for (int x = 0; x < job.width; ++x, s += 4) row[x] = static_cast<std::uint32_t>(makeacol32(s[0], s[1], s[2], s[3]));
    }
    const std::string beyond = job.data_beyond ? "its image data goes on past the " + std::to_string(job.height) +
                                                     " rows its header gives; the rest is not read"
                                               : "";
    return {bmp, "", beyond, {}};
}

png_source_image load_checked_png(const std::string& path) {
    const std::string side = std::to_string(max_image_side);
    whole_file read = read_regular_file(path, max_file_size,
                                        "file too large for a PNG image of at most " + side + " x " + side + " pixels");
    if (!read.problem.empty()) return {nullptr, read.problem, "", {}};
    png_source_image loaded = load_png_bytes(read.bytes);
    loaded.bytes = std::move(read.bytes);
    return loaded;
}
