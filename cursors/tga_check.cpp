/*
 * Vets a TGA file before the library decodes it. load_checked_tga reads the whole file through
 * read_file, has check_tga_bytes examine the header and body, and only then calls load_tga, which
 * opens the path again. Each step reports in text, with "" for success, and the first problem ends
 * the work.
 */
#include "tga_check.h"

#include <allegro.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t header_size = 18;
constexpr int max_side = 4096;

// Reads a little-endian 16-bit number: bytes 0x2c 0x01 give 0x012c, or 300. The caller must ensure
// that at + 1 is inside d.
int word_at(const std::vector<unsigned char>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8);
}

// Every packet must end inside its row and inside the file.
std::string check_rle_body(const std::vector<unsigned char>& data, std::size_t at,
                           int width, int height) {
    for (int row = 0; row < height; ++row) {
        int done = 0;
        while (done < width) {
            // This also catches a starting offset past the end of the file, when the id field is
            // cut short.
            if (at >= data.size()) return "run-length data ends early";
            const unsigned char head = data[at++];
            // The low 7 bits hold the count less one, and the top bit marks a run: 0x83 is 4
            // pixels stored as one 4-byte value, 0x03 is 4 pixels stored in 16 bytes.
            const int count = (head & 0x7f) + 1;
            const std::size_t bytes = (head & 0x80) ? 4 : 4 * static_cast<std::size_t>(count);
            if (done + count > width) return "run-length packet crosses a row end";
            // at is at most data.size() here, so the unsigned subtraction cannot wrap.
            if (data.size() - at < bytes) return "run-length data ends early";
            at += bytes;
            done += count;
        }
    }
    return "";
}

std::string read_file(const std::string& path, std::vector<unsigned char>& data) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    // Refused before opening, since opening a named pipe could wait for a writer.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return "cannot be read";
    return "";
}

}  // namespace

std::string check_tga_bytes(const std::vector<unsigned char>& data) {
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
    // The id field, 0 to 255 bytes, lies between header and pixels; no colour map needs skipping
    // because map_type is 0 by now.
    const std::size_t body = header_size + id_length;
    if (image_type == 10) return check_rle_body(data, body, width, height);
    const std::size_t need = 4 * static_cast<std::size_t>(width) * height;
    // The first test must come first: with data shorter than body the unsigned subtraction would
    // wrap to a huge number. Extra bytes after the pixels are accepted.
    if (data.size() < body || data.size() - body < need) return "TGA pixel data ends early";
    return "";
}

// On success the caller owns the bitmap and problem is ""; otherwise the result is null and
// problem says why.
BITMAP* load_checked_tga(const std::string& path, std::string& problem) {
    std::vector<unsigned char> data;
    problem = read_file(path, data);
    if (problem.empty()) problem = check_tga_bytes(data);
    if (!problem.empty()) return nullptr;
    BITMAP* bmp = load_tga(path.c_str(), nullptr);
    if (!bmp) {
        problem = "the image cannot be loaded";
        return nullptr;
    }
    // load_tga reads the file afresh and may convert the colour depth, so its result is compared
    // with the header checked above.
    if (bitmap_color_depth(bmp) != 32 || bmp->w != word_at(data, 12) || bmp->h != word_at(data, 14)) {
        destroy_bitmap(bmp);
        problem = "the image did not load as a 32-bit image of its size";
        return nullptr;
    }
    return bmp;
}
