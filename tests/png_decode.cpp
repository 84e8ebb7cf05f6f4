/*
 * Decodes PNG bytes in memory with libpng's simplified API, which reads the header first and the
 * pixels in a second call. Failures travel as text in problem, and load_png_bitmap turns them into
 * nullptr.
 */
#include "png_decode.h"

#include <allegro.h>
#include <png.h>

#include "fixtures.h"

decoded_png decode_png(const std::vector<unsigned char>& bytes) {
    decoded_png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        out.problem = image.message;
        return out;
    }
    out.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Choosing the format between the two calls makes libpng convert palette, grey and 16-bit
    // files. It must precede PNG_IMAGE_SIZE, which depends on it: 3 x 2 pixels take 24 bytes as
    // RGBA, 18 as RGB.
    image.format = out.has_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr)) {
        out.problem = image.message;
        out.samples.clear();
    }
    png_image_free(&image);
    return out;
}

BITMAP* load_png_bitmap(const std::string& path) {
    const decoded_png png = decode_png(read_bytes(path));
    if (!png.problem.empty()) return nullptr;
    BITMAP* bmp = create_bitmap_ex(32, png.width, png.height);
    if (!bmp) return nullptr;
    const int channels = png.has_alpha ? 4 : 3;
    const unsigned char* s = png.samples.data();
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x, s += channels)
            putpixel(bmp, x, y, makeacol32(s[0], s[1], s[2], png.has_alpha ? s[3] : 255));
    return bmp;
}
