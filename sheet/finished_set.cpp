/*
 * Takes the folder's lock first, then looks for an unfinished commit, and only then reads the
 * description and the frame sizes, so that nothing is read while a writer holds the folder. A
 * failure at one step ends the reading with its problem set. The set returned carries the lock
 * with it on failure too.
 */
#include "sheet/finished_set.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/commit_record_text.h"
#include "formats/read_file.h"
#include "formats/tga_reader.h"

namespace {

constexpr long long max_description_bytes = 64LL << 20;

struct description_read {
    gaf_file file;
    file_problem problem;
};

// folder/cursors.gaf.txt, read with the strict reader.
description_read read_description(const std::string& folder) {
    const std::string path = path_in(folder, "cursors.gaf.txt");
    whole_file data = read_regular_file(path, max_description_bytes, "larger than 64 MiB, not a cursor description");
    // A missing file is told apart by its message, so the hint depends on read_regular_file
    // passing on the plain strerror text.
    if (data.problem == std::strerror(ENOENT))
        data.problem += " (run cursors there first: it draws the set and writes this)";
    if (!data.problem.empty()) return {{}, {path, data.problem}};
    gaf_read read = read_gaf(std::string(data.bytes.begin(), data.bytes.end()));
    if (!read.problem.empty()) return {{}, {path + ":" + std::to_string(read.line), read.problem}};
    return {std::move(read.file), {}};
}

// The description without the frames whose bytes are given: the files left
// to read from the folder.
gaf_file without_given_frames(const gaf_file& file, const frame_file_bytes& frames) {
    gaf_file rest{file.archive, {}};
    for (const gaf_gadget& cursor : file.gadgets) {
        // A cursor stays in the list even when all its frames are given, with an empty frame list.
        rest.gadgets.push_back({cursor.number, cursor.name, {}});
        for (const gaf_frame& frame : cursor.frames)
            if (!frames.count(frame.filename)) rest.gadgets.back().frames.push_back(frame);
    }
    return rest;
}

// The sizes of the frames: from the header of the bytes given, else of the
// file in the folder.
frame_images frame_sizes(const std::string& folder, const gaf_file& file, const frame_file_bytes* given) {
    if (!given) return read_frame_sizes(folder, file);
    frame_images images = read_frame_sizes(folder, without_given_frames(file, *given));
    for (const auto& [name, bytes] : *given) {
        const tga_header_read read = read_tga_header(bytes->data(), bytes->size());
        // Given bytes with a bad header or size get no entry, just like a bad file in the folder;
        // load_images then takes the file up because it has no size.
        if (read.problem.empty() && tga_size_problem(read.header).empty())
            images.sizes.emplace(name, image_size{read.header.width, read.header.height});
    }
    return images;
}

}  // namespace

finished_set read_finished_set(const std::string& folder, const committed_set* committed, int wait_ms) {
    finished_set set;
    set.lock = lock_folder_for_reading(folder, wait_ms);
    if (set.lock.held_by == folder_lock::writer) {
        set.problem = {folder, "a run of cursors is still writing into this folder after " +
                                   seconds_text(wait_ms) + "; try again when it is done"};
        return set;
    }
    if (const std::string unfinished = commit_left_unfinished(folder); !unfinished.empty()) {
        set.problem = {folder, unfinished};
        return set;
    }
    if (committed) {
        set.file = committed->description;
    } else {
        description_read read = read_description(folder);
        set.file = std::move(read.file);
        set.problem = read.problem;
    }
    if (failed(set.problem)) return set;
    // Reached only with a description that was read, since a failed one has returned above.
    set.images = frame_sizes(folder, set.file, committed ? &committed->frames : nullptr);
    return set;
}
