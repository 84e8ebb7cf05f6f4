#include "page/live_set.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/tga_reader.h"
#include "page/preview_page.h"
#include "sheet/contact_sheet.h"
#include "sheet/finished_set.h"

namespace {

live_set_read failed_read(const std::string& file, const std::string& problem) {
    return {nullptr, problem_line("cursors", file, problem)};
}

// The images of the frames whose bytes are given, each buffer decoded once
// (files alike share one buffer, as load_images shares one image).
void decode_given_frames(const gaf_file& file, const frame_file_bytes& frames, frame_images& images) {
    std::map<const std::vector<unsigned char>*, std::shared_ptr<BITMAP>> decoded;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames) {
            const auto given = frames.find(frame.filename);
            if (given == frames.end() || images.loaded.count(frame.filename) || images.problems.count(frame.filename))
                continue;
            std::shared_ptr<BITMAP>& image = decoded[given->second.get()];
            if (!image) {
                const tga_image read = tga_bitmap(*given->second, tga_kind::generated);
                if (!read.image) {
                    images.problems.emplace(frame.filename, read.problem);
                    continue;
                }
                image = std::shared_ptr<BITMAP>(read.image, bitmap_deleter());
            }
            images.loaded.emplace(frame.filename, image);
        }
}

// Reads the finished set in folder as cursors-sheet does (read_finished_set),
// every frame loaded, the strip showing what the sheet shows.
live_set_read read_set(const std::string& folder, const committed_set* committed, encoded_pictures* known) {
    finished_set set = read_finished_set(folder, committed);
    struct releaser {
        folder_lock& lock;
        ~releaser() { release_folder_lock(lock); }
    } release{set.lock};
    if (failed(set.problem)) return failed_read(set.problem.file, set.problem.problem);
    const gaf_file& file = set.file;
    frame_images& images = set.images;
    const std::vector<frame_selection> on_sheet = sheet_frames(file, view_of_set(file, images));
    if (committed) decode_given_frames(file, committed->frames, images);
    load_images(folder, file, every_frame(file), images);
    const set_view view = view_of_set(file, images, on_sheet);
    const std::vector<source_sprite> sprites = read_source_sprites(folder);
    page_set page = page_set_of(file, view, images, known, &sprites);
    if (!page.problem.empty()) return failed_read(folder, page.problem);
    auto live = std::make_shared<live_set>();
    live->gadgets = std::move(page.gadgets);
    live->images = std::move(page.images);
    live->sources = std::move(page.sources);
    for (const std::string& url : live->images) live->hashes.push_back(hash_text(url));
    return {live, ""};
}

}  // namespace

live_set_read read_live_set(const std::string& folder, const committed_set* committed, encoded_pictures* known) {
    const bool start_here = system_driver == nullptr;
    if (start_here && install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return failed_read("graphics library", std::string("cannot start: ") + allegro_error);
    if (start_here) set_color_depth(32);
    live_set_read read = read_set(folder, committed, known);
    if (start_here) allegro_exit();
    return read;
}
