// Feeds arbitrary bytes as a hand-made image of a static cursor through the
// project's decoder: whatever it accepts must come out at the size its
// header gives, as a bitmap of the same pixels; and whatever the generated
// frames' stricter reading accepts, it must accept too, with the same
// pixels.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/tga_reader.h"
#include "fuzz_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    const std::vector<unsigned char> bytes(data, data + size);
    const tga_pixels pixels = decode_tga(bytes, tga_kind::hand_made);
    const bool accepted = pixels.problem.empty();
    const tga_image ours = tga_bitmap(bytes, tga_kind::hand_made);
    if (accepted != (ours.image != nullptr) || ours.problem != pixels.problem) std::abort();
    const tga_pixels strict = decode_tga(bytes, tga_kind::generated);
    if (strict.problem.empty() && (!accepted || strict.argb != pixels.argb)) std::abort();
    if (!ours.image) {
        if (!pixels.argb.empty()) std::abort();
        return 0;
    }
    const tga_header_read read = read_tga_header(bytes.data(), bytes.size());
    const int w = pixels.w;
    const int h = pixels.h;
    if (!read.problem.empty() || w != read.header.width || h != read.header.height) std::abort();
    if (pixels.argb.size() != static_cast<std::size_t>(w) * h || ours.image->w != w || ours.image->h != h)
        std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels.argb[static_cast<std::size_t>(y) * w + x];
            if (getpixel(ours.image, x, y) != makeacol32((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24))
                std::abort();
        }
    destroy_bitmap(ours.image);
    return 0;
}
