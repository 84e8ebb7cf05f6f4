/*
 * Looks up each of source_names as a TGA, then as a PNG, and returns one entry per name in that
 * order, keeping a failure in its own entry so that the other sprites are still read.
 */
#include "page/source_sprites.h"

#include <allegro.h>

#include "formats/cursor_set.h"
#include "formats/png_source.h"
#include "formats/tga_reader.h"
#include "platform/file_system.h"

namespace {

// A sprite larger than this is named but not drawn on the page.
constexpr long long max_sprite_pixels = 1LL << 20;

source_sprite read_sprite(const std::string& folder, const char* name) {
    source_sprite sprite;
    sprite.name = name;
    const std::string tga = std::string("images/") + name + ".tga";
    const std::string png = std::string("images/") + name + ".png";
    BITMAP* image = nullptr;
    // A TGA wins over a PNG of the same name, even when it then fails to load.
    if (entry_exists(path_in(folder, tga))) {
        sprite.file = tga;
        tga_image read = load_tga(path_in(folder, tga), tga_kind::generated);
        image = read.image;
        sprite.problem = read.problem;
    } else if (entry_exists(path_in(folder, png))) {
        sprite.file = png;
        png_source_image read = load_checked_png(path_in(folder, png));
        image = read.image;
        sprite.problem = read.problem;
    } else {
        sprite.file = tga;
        sprite.problem = "not in images/";
    }
    sprite.image = bitmap_ptr(image);
    // Widened before multiplying so that the product cannot overflow an int. 1024 x 1024 is
    // exactly the limit and still shown; 1025 x 1024 is not.
    if (sprite.image && static_cast<long long>(image->w) * image->h > max_sprite_pixels) {
        sprite.problem = std::to_string(image->w) + " x " + std::to_string(image->h) + " pixels, too large to show here";
        // Freed only after the message, which reads the size through image.
        sprite.image.reset();
    }
    return sprite;
}

}  // namespace

std::vector<source_sprite> read_source_sprites(const std::string& folder) {
    std::vector<source_sprite> sprites;
    for (const char* name : source_names) sprites.push_back(read_sprite(folder, name));
    return sprites;
}
