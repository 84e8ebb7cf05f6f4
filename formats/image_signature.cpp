/*
 * Names an image format from its opening bytes, testing the signatures in turn and never reading
 * past the end of short data.
 */
#include "formats/image_signature.h"

#include <cstring>

namespace {

bool starts_with(const std::vector<unsigned char>& data, const char* bytes, std::size_t n, std::size_t at = 0) {
    return data.size() >= at + n && std::memcmp(data.data() + at, bytes, n) == 0;
}

}  // namespace

const char* image_format_of(const std::vector<unsigned char>& data) {
    if (starts_with(data, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (starts_with(data, "\xff\xd8\xff", 3)) return "JPEG";
    if (starts_with(data, "GIF87a", 6) || starts_with(data, "GIF89a", 6)) return "GIF";
    if (data.size() >= 14 && starts_with(data, "BM", 2)) return "BMP";  // after its 14-byte file header
    // RIFF is a shared container: bytes 4 to 7 hold a size and the type follows at 8, so a WAV
    // file does not match.
    if (starts_with(data, "RIFF", 4) && starts_with(data, "WEBP", 4, 8)) return "WebP";
    return nullptr;
}
