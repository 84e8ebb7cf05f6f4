/*
 * Decides whether bytes are a 32-bit true-colour TGA image within the size limits, then has
 * Allegro load it from memory. load_checked_tga reads the file and passes its bytes to
 * load_tga_bytes, which runs check_tga_bytes before anything else. Only when that returns an empty
 * message is the same buffer wrapped in a memory-backed PACKFILE and given to load_tga_pf. The
 * bitmap that comes back is compared with the header before the caller gets it.
 */
#include "formats/tga_check.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/image_signature.h"
#include "formats/read_file.h"

namespace {

constexpr std::size_t header_size = 18;
constexpr int max_side = 4096;
// Room for the largest image, run-length encoded at its worst (5 bytes a
// pixel), with an image ID and a footer; a larger file is not read at all.
constexpr long long max_file_size = 5LL * max_side * max_side + (1 << 20);

// Little-endian 16-bit field: bytes 0x00 0x10 give 4096. The caller makes sure that at + 1 is
// inside the data.
int word_at(const std::vector<unsigned char>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8);
}

// Every packet must end inside its row and inside the file.
std::string check_rle_body(const std::vector<unsigned char>& data, std::size_t at,
                           int width, int height) {
    for (int row = 0; row < height; ++row) {
        int done = 0;
        while (done < width) {
            // at may start beyond the end when the image ID is cut short; this catches it before
            // the subtraction from data.size() below.
            if (at >= data.size()) return "run-length data ends early";
            const unsigned char head = data[at++];
            const int count = (head & 0x7f) + 1;
            // A run stores one 4-byte pixel, a raw packet count of them: head 0x83 means 4 pixels
            // in 4 bytes, head 0x03 means 4 pixels in 16 bytes.
            const std::size_t bytes = (head & 0x80) ? 4 : 4 * static_cast<std::size_t>(count);
            if (done + count > width) return "run-length packet crosses a row end";
            if (data.size() - at < bytes) return "run-length data ends early";
            at += bytes;
            done += count;
        }
    }
    return "";
}

// A read-only PACKFILE over bytes in memory, so the loader reads exactly the
// bytes that were checked.
struct memory_file {
    // Borrowed, not owned: the vector must outlive the PACKFILE. at never passes data->size(),
    // which keeps the subtractions in mem_read and mem_seek from wrapping.
    const std::vector<unsigned char>* data;
    std::size_t at;
};

int mem_close(void*) { return 0; }
int mem_getc(void* u) {
    auto* m = static_cast<memory_file*>(u);
    return m->at < m->data->size() ? (*m->data)[m->at++] : EOF;
}
int mem_ungetc(int c, void* u) {
    auto* m = static_cast<memory_file*>(u);
    // The bytes are const, so c is not stored; stepping back yields the same byte again.
    if (m->at == 0) return EOF;
    --m->at;
    return c;
}
long mem_read(void* p, long n, void* u) {
    auto* m = static_cast<memory_file*>(u);
    const std::size_t left = m->data->size() - m->at;
    // A negative n becomes 0 before the cast, which would otherwise turn it into a huge count.
    const std::size_t count = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), left);
    if (count) std::memcpy(p, m->data->data() + m->at, count);
    m->at += count;
    return static_cast<long>(count);
}
int mem_putc(int, void*) { return EOF; }
long mem_write(const void*, long, void*) { return 0; }
int mem_seek(void* u, int offset) {
    auto* m = static_cast<memory_file*>(u);
    if (offset < 0 || m->data->size() - m->at < static_cast<std::size_t>(offset)) return -1;
    m->at += static_cast<std::size_t>(offset);
    return 0;
}
int mem_eof(void* u) {
    auto* m = static_cast<memory_file*>(u);
    return m->at >= m->data->size();
}
int mem_error(void*) { return 0; }

const PACKFILE_VTABLE memory_vtable = {mem_close, mem_getc, mem_ungetc, mem_read, mem_putc,
                                       mem_write, mem_seek, mem_eof, mem_error};

}  // namespace

std::string check_tga_bytes(const std::vector<unsigned char>& data) {
    if (const char* format = image_format_of(data)) return std::string("a ") + format + " image, not TGA data";
    if (data.size() < header_size) return "not a TGA image (file too short)";
    const int id_length = data[0];
    const int map_type = data[1];
    const int image_type = data[2];
    const int width = word_at(data, 12);
    const int height = word_at(data, 14);
    const int bpp = data[16];
    const int descriptor = data[17];
    if (map_type != 0) return "TGA with a colour map is not supported";
    if (image_type != 2 && image_type != 10)
        return "not a true-colour TGA image (type " + std::to_string(image_type) + ")";
    if (bpp != 32)
        return "not a 32-bit TGA image with alpha (" + std::to_string(bpp) + " bits per pixel)";
    if (descriptor & 0x10) return "right-to-left TGA is not supported";
    if (width < 1 || width > max_side || height < 1 || height > max_side)
        return "bad TGA size " + std::to_string(width) + " x " + std::to_string(height) +
               " (1 to 4096 each way)";
    const std::size_t body = header_size + id_length;
    if (image_type == 10) return check_rle_body(data, body, width, height);
    const std::size_t need = 4 * static_cast<std::size_t>(width) * height;
    // The first test keeps data.size() - body from wrapping when the image ID runs past the end.
    if (data.size() < body || data.size() - body < need) return "TGA pixel data ends early";
    return "";
}

BITMAP* load_tga_bytes(const std::vector<unsigned char>& data, std::string& problem) {
    problem = check_tga_bytes(data);
    if (!problem.empty()) return nullptr;
    // source lives in this stack frame, so f has to be closed before the function returns.
    memory_file source{&data, 0};
    PACKFILE* f = pack_fopen_vtable(&memory_vtable, &source);
    BITMAP* bmp = f ? load_tga_pf(f, nullptr) : nullptr;
    if (f) pack_fclose(f);
    if (!bmp) {
        problem = "the image cannot be loaded";
        return nullptr;
    }
    // Allegro can convert the colour depth while loading, depending on its colour conversion mode,
    // so the result is verified. word_at needs no length test here because the header has passed.
    if (bitmap_color_depth(bmp) != 32 || bmp->w != word_at(data, 12) || bmp->h != word_at(data, 14)) {
        destroy_bitmap(bmp);
        problem = "the image did not load as a 32-bit image of its size";
        return nullptr;
    }
    return bmp;
}

BITMAP* load_checked_tga(const std::string& path, std::string& problem) {
    std::vector<unsigned char> data;
    problem = read_regular_file(path, max_file_size, "file too large for a TGA image of at most 4096 x 4096 pixels", data);
    return problem.empty() ? load_tga_bytes(data, problem) : nullptr;
}
