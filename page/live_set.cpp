#include "page/live_set.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "command_line/report.h"
#include "formats/commit_record_text.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/tga_reader.h"
#include "page/preview_page.h"
#include "platform/file_system.h"
#include "sheet/contact_sheet.h"

namespace {

// How long a set is waited for while a run writes it (as cursors-sheet waits).
constexpr int writer_wait_ms = 5000;

live_set_read failed_read(const std::string& file, const std::string& problem) {
    return {nullptr, problem_line("cursors", file, problem)};
}

// The description without the frames whose bytes are given: the files left
// to read from the folder.
gaf_file without_given_frames(const gaf_file& file, const frame_file_bytes& frames) {
    gaf_file rest{file.archive, {}};
    for (const gaf_gadget& cursor : file.gadgets) {
        rest.gadgets.push_back({cursor.number, cursor.name, {}});
        for (const gaf_frame& frame : cursor.frames)
            if (!frames.count(frame.filename)) rest.gadgets.back().frames.push_back(frame);
    }
    return rest;
}

// Where a set is read from: the folder alone, or a run's committed set with
// the rest from the folder.
struct set_source {
    const gaf_file* description = nullptr;  // none: the folder's
    const frame_file_bytes* frames = nullptr;
};

// The images of the frames whose bytes are given, each buffer decoded once
// (files alike share one buffer, as load_images shares one image), with
// their sizes.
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
            images.sizes.emplace(frame.filename, image_size{image->w, image->h});
            images.loaded.emplace(frame.filename, image);
        }
}

// The frame images as the sheet reads them: every frame loaded, and which
// frames the strip shows, as the sheet shows them from the sizes alone.
std::vector<frame_selection> read_images(const std::string& folder, const gaf_file& file, const set_source& source,
                                         frame_images& images) {
    if (!source.frames) {
        images = read_frame_sizes(folder, file);
        const std::vector<frame_selection> on_sheet = sheet_frames(file, view_of_set(file, images));
        load_images(folder, file, every_frame(file), images);
        return on_sheet;
    }
    decode_given_frames(file, *source.frames, images);
    frame_images others = read_frame_sizes(folder, without_given_frames(file, *source.frames));
    images.sizes.insert(others.sizes.begin(), others.sizes.end());
    frame_images sized;
    sized.sizes = images.sizes;
    const std::vector<frame_selection> on_sheet = sheet_frames(file, view_of_set(file, sized));
    load_images(folder, file, every_frame(file), images);
    return on_sheet;
}

// Reads the finished set in folder as cursors-sheet does: under the folder's
// shared lock, every frame loaded, the strip showing what the sheet shows.
live_set_read read_set_locked(const std::string& folder, const set_source& source, encoded_pictures* known) {
    folder_lock lock = lock_folder_for_reading(folder, writer_wait_ms);
    if (lock.held_by == folder_lock::writer)
        return failed_read(folder, "a run of cursors is still writing into this folder after " +
                                       std::to_string(writer_wait_ms / 1000) + " seconds; try again when it is done");
    struct releaser {
        folder_lock& lock;
        ~releaser() { release_folder_lock(lock); }
    } release{lock};
    if (const std::string unfinished = commit_left_unfinished(folder); !unfinished.empty())
        return failed_read(folder, unfinished);
    description_read description{};
    if (!source.description) description = read_description(folder);
    if (!description.problem.empty()) {
        const std::string where = description.line > 0 ? ":" + std::to_string(description.line) : "";
        return failed_read(description.path + where, description.problem);
    }
    const gaf_file& file = source.description ? *source.description : description.file;
    frame_images images;
    const std::vector<frame_selection> on_sheet = read_images(folder, file, source, images);
    const set_view view = view_of_set(file, images, on_sheet);
    const std::vector<source_sprite> sprites = read_source_sprites(folder);
    page_set page = page_set_of(file, view, images, known, &sprites);
    if (!page.problem.empty()) return failed_read(folder, page.problem);
    auto set = std::make_shared<live_set>();
    set->gadgets = std::move(page.gadgets);
    set->images = std::move(page.images);
    set->sources = std::move(page.sources);
    for (const std::string& url : set->images) set->hashes.push_back(hash_text(url));
    return {set, ""};
}

// Reads the set with the graphics library started, unless it runs already.
live_set_read read_with_library(const std::string& folder, const set_source& source, encoded_pictures* known) {
    const bool start_here = system_driver == nullptr;
    if (start_here && install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return failed_read("graphics library", std::string("cannot start: ") + allegro_error);
    if (start_here) set_color_depth(32);
    live_set_read read = read_set_locked(folder, source, known);
    if (start_here) allegro_exit();
    return read;
}

}  // namespace

live_set_read read_live_set(const std::string& folder, encoded_pictures* known) {
    return read_with_library(folder, {}, known);
}

live_set_read read_committed_set(const std::string& folder, const committed_set& committed,
                                 encoded_pictures* known) {
    return read_with_library(folder, {&committed.description, &committed.frames}, known);
}
