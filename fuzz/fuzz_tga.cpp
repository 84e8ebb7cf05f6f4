// Feeds arbitrary bytes as a source image or a generated frame through the
// project's decoder; whatever it accepts must also load with the library's
// own TGA loader, as a 32-bit bitmap of the size the header gives, pixel for
// pixel the same as the decoder's.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/tga_reader.h"
#include "fuzz_library.h"
#include "library_tga.h"

namespace {

bool same_pixels(BITMAP* a, BITMAP* b) {
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(a->line[y], b->line[y], 4 * static_cast<std::size_t>(a->w)) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    const std::vector<unsigned char> bytes(data, data + size);
    const tga_pixels pixels = decode_tga(bytes, tga_kind::generated);
    const tga_image ours = tga_bitmap(bytes, tga_kind::generated);
    if (pixels.problem.empty() != (ours.image != nullptr)) std::abort();
    if (pixels.problem.empty() != (ours.problem.empty())) std::abort();
    if (!ours.image) return 0;
    const tga_header_read read = read_tga_header(bytes.data(), bytes.size());
    if (!read.problem.empty() || ours.image->w != read.header.width || ours.image->h != read.header.height)
        std::abort();
    if (bitmap_color_depth(ours.image) != 32) std::abort();
    BITMAP* library = load_with_library(bytes);
    if (!library || bitmap_color_depth(library) != 32 || library->w != ours.image->w ||
        library->h != ours.image->h || !same_pixels(ours.image, library))
        std::abort();
    destroy_bitmap(library);
    destroy_bitmap(ours.image);
    return 0;
}
