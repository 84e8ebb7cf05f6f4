// Feeds arbitrary bytes as a PNG source image through the decoder a run
// uses: it either gives a 32-bit bitmap of the size the file's header gives,
// 1 to max_image_side pixels each way, or names a problem; never both, never neither.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/image_limits.h"
#include "formats/png_source.h"
#include "fuzz_library.h"

namespace {

long word_at(const std::vector<unsigned char>& d, std::size_t at) {
    return static_cast<long>(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3];
}

// Offset of the header chunk's data, after the signature and any chunk
// before it that libpng skips; 0 if there is none.
std::size_t header_data(const std::vector<unsigned char>& d) {
    for (std::size_t at = 8; d.size() >= at + 16; at += 12 + static_cast<std::size_t>(word_at(d, at)))
        if (d[at + 4] == 'I' && d[at + 5] == 'H' && d[at + 6] == 'D' && d[at + 7] == 'R') return at + 8;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    const std::vector<unsigned char> bytes(data, data + size);
    const png_source_image loaded = load_png_bytes(bytes);
    BITMAP* bmp = loaded.image;
    if ((bmp != nullptr) == !loaded.problem.empty()) std::abort();
    if (!bmp) return 0;
    const std::size_t header = header_data(bytes);
    if (header == 0) std::abort();
    const long w = word_at(bytes, header);
    const long h = word_at(bytes, header + 4);
    if (w < 1 || w > max_image_side || h < 1 || h > max_image_side) std::abort();
    if (bitmap_color_depth(bmp) != 32 || bmp->w != w || bmp->h != h) std::abort();
    destroy_bitmap(bmp);
    return 0;
}
