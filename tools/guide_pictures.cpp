// guide-pictures SET DOCS: draws the pictures of the README's source guide.
// Reads the sprite set in SET (SET/images/NAME.tga for the 22 sources,
// SET/NAME.tga for the images of the static cursors) through the generator's
// own checked loader and writes each image, 3 times its size without
// smoothing, as DOCS/sources/NAME.png and DOCS/static/NAME.png; on a static
// image the hotspot's pixel is framed in magenta. scripts/guide-pictures.sh
// runs it on the default sprites into docs/.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "command_line/arguments.h"
#include "command_line/exit_status.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/png_writer.h"
#include "formats/tga_reader.h"
#include "platform/file_system.h"

namespace {

constexpr int scale = 3;

const char usage_line[] = "Usage: guide-pictures SET DOCS\n";

command_line_rules guide_rules() {
    command_line_rules rules;
    rules.fewest_operands = 2;
    rules.too_few_operands = "a set folder and a docs folder are needed";
    rules.most_operands = 2;
    return rules;
}

file_problem make_dir(const std::string& path) {
    const std::string made = make_folder(path);
    if (made.empty() || look_up_entry(path).folder) return {};
    if (entry_exists(path)) return {path, "not a folder"};
    return {path, made};
}

// The image at scale times its size, each pixel a scale x scale block;
// null when there is no memory for it.
BITMAP* scaled(BITMAP* image) {
    BITMAP* out = create_bitmap(scale * image->w, scale * image->h);
    if (!out) return nullptr;
    for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) putpixel(out, x, y, getpixel(image, x / scale, y / scale));
    return out;
}

// Frames the block of image pixel (x, y) in opaque magenta.
void mark_hotspot(BITMAP* picture, int x, int y) {
    const int magenta = makeacol(255, 0, 255, 255);
    rect(picture, scale * x, scale * y, scale * x + scale - 1, scale * y + scale - 1, magenta);
}

// Loads the image at source and writes it, scaled, to picture; with the
// hotspot's pixel framed when hotspot is given.
file_problem draw_picture(const std::string& source, const std::string& picture, const static_frame* hotspot) {
    const tga_image loaded = load_tga(source, tga_kind::generated);
    if (!loaded.image) return {source, loaded.problem};
    BITMAP* big = scaled(loaded.image);
    destroy_bitmap(loaded.image);
    std::string problem;
    if (!big) return {source, "cannot create the bitmap"};
    if (hotspot) mark_hotspot(big, hotspot->x_pos, hotspot->y_pos);
    const bool written = write_png_file(picture, big, true, problem);
    destroy_bitmap(big);
    if (!written) return {picture, problem};
    return {};
}

file_problem draw_sources(const std::string& set, const std::string& docs) {
    const file_problem made = make_dir(docs + "/sources");
    if (!made.problem.empty()) return made;
    for (const char* name : source_names) {
        const file_problem drawn =
            draw_picture(set + "/images/" + name + ".tga", docs + "/sources/" + name + ".png", nullptr);
        if (!drawn.problem.empty()) return drawn;
    }
    return {};
}

file_problem draw_static_images(const std::string& set, const std::string& docs) {
    const file_problem made = make_dir(docs + "/static");
    if (!made.problem.empty()) return made;
    std::set<std::string> done;
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed) {
            const std::string name = frame.filename;
            if (!done.insert(name).second) continue;
            const std::string picture = docs + "/static/" + name.substr(0, name.size() - 4) + ".png";
            const file_problem drawn = draw_picture(set + "/" + name, picture, &frame);
            if (!drawn.problem.empty()) return drawn;
        }
    return {};
}

// The docs folder and both kinds of pictures in it.
file_problem draw_guide(const std::string& set, const std::string& docs) {
    file_problem found = make_dir(docs);
    if (found.problem.empty()) found = draw_sources(set, docs);
    if (found.problem.empty()) found = draw_static_images(set, docs);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const scanned_arguments given = scan_arguments(argc, argv, guide_rules());
    if (!given.problem.empty()) return report_bad_command_line("guide-pictures", given.problem, usage_line);
    if (given.help) {
        std::fputs(usage_line, stdout);
        return exit_done;
    }
    if (given.version) return print_version("guide-pictures", CURSORS_VERSION);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        report_problem("guide-pictures", "graphics library", "cannot start");
        return exit_problem;
    }
    set_color_depth(32);
    const file_problem found = draw_guide(given.operands[0], given.operands[1]);
    if (!found.problem.empty()) {
        report_problem("guide-pictures", found);
        return exit_problem;
    }
    return exit_done;
}
END_OF_MAIN()
