// Feeds arbitrary bytes as a source image through the check-then-load path of
// a run: whatever the check accepts must load as a 32-bit bitmap of the size
// its header gives.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_library.h"
#include "formats/tga_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    const std::vector<unsigned char> bytes(data, data + size);
    const bool accepted = check_tga_bytes(bytes).empty();
    std::string problem;
    BITMAP* bmp = load_tga_bytes(bytes, problem);
    if (accepted != (bmp != nullptr)) std::abort();
    if (!bmp) return 0;
    const int w = bytes[12] | bytes[13] << 8;
    const int h = bytes[14] | bytes[15] << 8;
    if (bitmap_color_depth(bmp) != 32 || bmp->w != w || bmp->h != h) std::abort();
    destroy_bitmap(bmp);
    return 0;
}
