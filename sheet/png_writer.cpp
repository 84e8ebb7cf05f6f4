/*
 * Encodes a 32-bit Allegro bitmap as PNG in memory, then puts it on disk so that a failed write
 * leaves an earlier file as it was. encode_png owns the buffers and libpng's structures;
 * encode_rows feeds libpng row by row and gets the compressed bytes back through write_bytes.
 * libpng's errors jump to encode_rows and come out as text in problem. write_png_file writes a
 * temporary file beside the target and renames it last.
 */
#include "png_writer.h"

#include <allegro.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// zlib level 1 with the Up filter: on the default sheet the fastest of the
// fixed filters but None and the smallest of all (see bench/png_options.cpp).
constexpr int compression_level = 1;
constexpr int row_filter = PNG_FILTER_UP;

// libpng reports errors through a callback that must not return: it keeps
// the message here and jumps back to encode_rows.
struct png_failure {
    std::jmp_buf jump;
    char message[200];
    bool out_of_memory;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    // The message is copied, cut to 199 characters, because encode_rows returns a pointer to it
    // after the jump.
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown error");
    std::longjmp(failure->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

struct png_sink {
    std::vector<unsigned char>* bytes;
    png_failure* failure;
};

// An exception must not cross libpng's C frames, so the failure is kept as a flag. png_error comes
// after the catch block, as a jump out of it would skip the exception's cleanup.
void write_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        sink->failure->out_of_memory = true;
    }
    if (sink->failure->out_of_memory) png_error(png, "out of memory");
}

// Nothing is buffered to flush, but libpng's default would treat the sink as a FILE.
void flush_bytes(png_structp) {}

// Where each channel sits in a 32-bit pixel, found from the library's own
// colour maker, so any pixel layout works.
struct channel_shifts {
    int r, g, b, a;
};

// A mask of 0x00ff0000 gives 16, and 0 gives 0 instead of looping for ever.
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
void pack_row(BITMAP* bmp, int y, bool with_alpha, const channel_shifts& s, unsigned char* row) {
    // Only a memory bitmap's rows may be read straight from line; others go through getpixel,
    // which is slower.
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
    const auto* line = reinterpret_cast<const std::uint32_t*>(bmp->line[y]);
    for (int x = 0; x < bmp->w; ++x) {
        // The casts keep the low eight bits: 0x80402010 shifted by 16 is 0x8040, stored as 0x40.
        const std::uint32_t c = line[x];
        *row++ = static_cast<unsigned char>(c >> s.r);
        *row++ = static_cast<unsigned char>(c >> s.g);
        *row++ = static_cast<unsigned char>(c >> s.b);
        if (with_alpha) *row++ = static_cast<unsigned char>(c >> s.a);
    }
}

// The whole encoding between one setjmp and libpng's calls. Only plain
// locals live here, since an error jumps back over them. Returns nullptr when
// done, else the problem.
const char* encode_rows(png_structp png, png_infop info, BITMAP* bmp, bool with_alpha, unsigned char* row,
                        png_sink* sink) {
    // A libpng error returns here a second time with a nonzero value. The message lives in
    // encode_png's failure, so the pointer outlasts this call.
    if (setjmp(sink->failure->jump)) return sink->failure->message;
    png_set_write_fn(png, sink, write_bytes, flush_bytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bmp->w), static_cast<png_uint_32>(bmp->h), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compression_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, row_filter);
    png_write_info(png, info);
    const channel_shifts shifts = shifts_of_library();
    for (int y = 0; y < bmp->h; ++y) {
        pack_row(bmp, y, with_alpha, shifts, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return nullptr;
}

// An errno of 0 would read as success, so it becomes an input/output error.
std::string error_text(int error) { return std::strerror(error ? error : EIO); }

// A new file beside path, named path.tmp-XXXXXX, with the mode a plain
// create would give it. Returns -1 and sets errno on failure.
int create_temporary(const std::string& path, std::string& temporary) {
    // Staying in the target's folder keeps the rename within one file system.
    temporary = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return -1;
    // umask can only be read by setting it, so it is set and put back at once. mkstemp makes the
    // file private to its owner; with a mask of 022 the mode becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

bool write_all(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so done moves on by what it took; a call broken
        // off by a signal is tried again.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<unsigned char> encode_png(BITMAP* bmp, bool with_alpha, std::string& problem) {
    problem.clear();
    std::vector<unsigned char> bytes;
    if (!bmp || bitmap_color_depth(bmp) != 32 || bmp->w < 1 || bmp->h < 1) {
        problem = "cannot be encoded: not a 32-bit image of at least one pixel";
        return bytes;
    }
    std::vector<unsigned char> row;
    try {
        row.resize(static_cast<std::size_t>(bmp->w) * (with_alpha ? 4 : 3));
        // A first guess of a quarter byte a pixel: 1240 x 800 reserves 249024 bytes. write_bytes
        // grows the vector when that is too small.
        bytes.reserve(static_cast<std::size_t>(bmp->w) * bmp->h / 4 + 1024);
    } catch (const std::bad_alloc&) {
        problem = "cannot be encoded: out of memory";
        return {};
    }
    png_failure failure{};
    png_sink sink{&bytes, &failure};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const char* failed = info ? encode_rows(png, info, bmp, with_alpha, row.data(), &sink) : "out of memory";
    // Reached on success and failure alike, so libpng's structures are freed after an error jump
    // too.
    png_destroy_write_struct(&png, &info);
    if (failed) {
        problem = std::string("cannot be encoded: ") + failed;
        return {};
    }
    return bytes;
}

bool write_png_file(const std::string& path, BITMAP* bmp, bool with_alpha, std::string& problem) {
    const std::vector<unsigned char> bytes = encode_png(bmp, with_alpha, problem);
    if (!problem.empty()) return false;
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) {
        problem = "cannot be written: " + error_text(errno);
        return false;
    }
    const bool written = write_all(fd, bytes);
    // errno is saved at once, since close may overwrite it; if both fail, the write's own error is
    // told.
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    const int close_error = errno;
    if (!written || !closed) {
        unlink(temporary.c_str());
        problem = "cannot be written: " + error_text(written ? close_error : write_error);
        return false;
    }
    // rename replaces the target in one step, so a reader finds the old picture or the whole new
    // one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int rename_error = errno;
        unlink(temporary.c_str());
        problem = "cannot be written: " + error_text(rename_error);
        return false;
    }
    return true;
}
