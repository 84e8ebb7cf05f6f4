// Feeds arbitrary bytes as a hand-made image of a static cursor through the
// sheet's own TGA decoder: whatever it accepts must come out at the size its
// header gives, as a bitmap of the same pixels; and whatever the generated
// frames' strict check accepts, it must accept too and decode exactly as the
// library's loader does.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_library.h"
#include "formats/tga_check.h"
#include "formats/tga_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    const std::vector<unsigned char> bytes(data, data + size);
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> argb;
    const bool accepted = decode_static_tga(bytes, w, h, argb).empty();
    std::string problem;
    BITMAP* ours = load_static_tga_bytes(bytes, problem);
    if (accepted != (ours != nullptr)) std::abort();
    if (check_tga_bytes(bytes).empty() && !accepted) std::abort();
    if (!ours) return 0;
    if (w != (bytes[12] | bytes[13] << 8) || h != (bytes[14] | bytes[15] << 8)) std::abort();
    if (argb.size() != static_cast<std::size_t>(w) * h || ours->w != w || ours->h != h) std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
            if (getpixel(ours, x, y) != makeacol32((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) std::abort();
        }
    BITMAP* library = check_tga_bytes(bytes).empty() ? load_tga_bytes(bytes, problem) : nullptr;
    if (library) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (getpixel(ours, x, y) != getpixel(library, x, y)) std::abort();
        destroy_bitmap(library);
    }
    destroy_bitmap(ours);
    return 0;
}
