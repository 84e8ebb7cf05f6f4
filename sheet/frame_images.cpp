/*
 * Gathers the images of a set in two passes that share one frame_images: read_frame_sizes fills in
 * sizes from the headers, and load_images then decodes the frames to be shown. A file without a
 * size is decoded whether shown or not, so load_images run without the first pass would decode
 * every file. Each file tried ends up either in loaded or in problems, and image_of and
 * image_problems read the result from there.
 */
#include "sheet/frame_images.h"

#include <allegro.h>

#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "formats/cursor_set.h"
#include "formats/tga_reader.h"
#include "platform/read_start.h"

namespace {

// The size the header of the file at path gives, when it can be read and
// gives a size an image may have.
bool read_header_size(const std::string& path, image_size& size) {
    const file_start start = read_file_start(path, tga_header_size);
    // The reason is dropped here; the missing size is what later makes load_images open the file
    // and record a problem.
    if (!start.problem.empty()) return false;
    const tga_header_read read = read_tga_header(start.bytes.data(), start.bytes.size());
    if (!read.problem.empty() || !tga_size_problem(read.header).empty()) return false;
    size = {read.header.width, read.header.height};
    return true;
}

// Whether a frame is one of the hand-made images of the static cursors: a
// file the generator names for a static cursor, named by that cursor. Those
// are read more widely (see tga_reader.h); every other frame is a
// generated one and must pass the strict check of the generator's own TGAs.
bool is_static_frame(const std::string& cursor_name, const std::string& filename) {
    for (const set_cursor& entry : cursor_set()) {
        if (entry.rule != drawing_rule::none || entry.name != cursor_name) continue;
        for (const auto& fixed : entry.fixed)
            if (filename == fixed.filename) return true;
    }
    return false;
}

// Files named only by static frames get the wider reading.
std::set<std::string> static_files(const gaf_file& file) {
    std::set<std::string> named_static;
    std::set<std::string> named_generated;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames)
            (is_static_frame(cursor.name, frame.filename) ? named_static : named_generated).insert(frame.filename);
    // A file named by both a static and a generated frame loses the wider reading, so one shared
    // name cannot let a generated frame past the strict check.
    for (const std::string& name : named_generated) named_static.erase(name);
    return named_static;
}

std::size_t pixels_hash(const BITMAP* image) {
    std::size_t h = static_cast<std::size_t>(image->w) * 31 + static_cast<std::size_t>(image->h);
    const std::size_t row_bytes = 4 * static_cast<std::size_t>(image->w);
    // Goes row by row through the line pointers, at four bytes a pixel, so the image must be 32
    // bits deep. The hash only picks the candidates; same_pixels decides.
    for (int y = 0; y < image->h; ++y)
        h = h * 1000003u ^
            std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(image->line[y]), row_bytes));
    return h;
}

bool same_pixels(const BITMAP* a, const BITMAP* b) {
    if (a->w != b->w || a->h != b->h) return false;
    // Compares all four bytes of each pixel, so images that differ only in the fourth byte are
    // kept apart.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(a->line[y], b->line[y], 4 * static_cast<std::size_t>(a->w)) != 0) return false;
    return true;
}

// The images loaded so far, by the hash of their pixels.
using images_by_pixels = std::map<std::size_t, std::vector<std::shared_ptr<BITMAP>>>;

// image, or an earlier image with the same pixels.
std::shared_ptr<BITMAP> shared_image(bitmap_ptr image, images_by_pixels& seen) {
    std::vector<std::shared_ptr<BITMAP>>& same_hash = seen[pixels_hash(image.get())];
    // When an earlier image matches, the new one is freed on return, as the parameter owns it.
    for (const auto& earlier : same_hash)
        if (same_pixels(earlier.get(), image.get())) return earlier;
    // The shared pointer takes over bitmap_deleter from the unique one, so the last owner still
    // frees the image with destroy_bitmap.
    same_hash.emplace_back(std::move(image));
    return same_hash.back();
}

void load_one(const std::string& dir, const std::string& name, bool hand_made, frame_images& images,
              images_by_pixels& seen) {
    const std::string path = path_in(dir, name);
    const tga_image loaded = load_tga(path, hand_made ? tga_kind::hand_made : tga_kind::generated);
    bitmap_ptr image(loaded.image);
    std::string problem = loaded.problem;
    const auto size = images.sizes.find(name);
    // The sheet is laid out from the header sizes, so an image that now has another size is
    // dropped and told as a problem. A file without a recorded size skips this check.
    if (image && size != images.sizes.end() && (image->w != size->second.w || image->h != size->second.h)) {
        image.reset();
        problem = "changed while the sheet was being drawn";
    }
    if (image)
        images.loaded.emplace(name, shared_image(std::move(image), seen));
    else
        images.problems.emplace(name, problem);
}

}  // namespace

void bitmap_deleter::operator()(BITMAP* bmp) const { destroy_bitmap(bmp); }

bitmap_ptr new_bitmap(int w, int h) {
    // Multiplies in long long, as w * h could overflow an int. The limit comes to 67108864 pixels
    // at four bytes each: 8192 x 8192 just passes, 8193 x 8192 does not.
    if (w < 1 || h < 1 || static_cast<long long>(w) * h > max_bitmap_bytes / 4) return nullptr;
    return bitmap_ptr(create_bitmap_ex(32, w, h));
}

std::string path_in(const std::string& dir, const std::string& name) {
    if (dir == "." || dir.empty()) return name;
    // Trailing slashes go but a lone one stays, so "sets//" and "a.tga" give "sets/a.tga", while
    // "/" gives "/a.tga".
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d == "/" ? d + name : d + "/" + name;
}

namespace {

std::size_t frames_in(const gaf_file& file) {
    std::size_t frames = 0;
    for (const gaf_gadget& cursor : file.gadgets) frames += cursor.frames.size();
    return frames;
}

}  // namespace

frame_images read_frame_sizes(const std::string& dir, const gaf_file& file, const frames_done& each) {
    frame_images images;
    std::set<std::string> seen;
    const std::size_t all = frames_in(file);
    std::size_t done = 0;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames) {
            // Told before the frame is handled and for repeated names too: with 3 frames the calls
            // are 0, 1 and 2 of 3, never 3 of 3.
            if (each) each(done++, all);
            // The name is marked before its header is read, so a file that fails is not tried
            // again for a later frame.
            if (!seen.insert(frame.filename).second) continue;
            image_size size{};
            if (read_header_size(path_in(dir, frame.filename), size)) images.sizes.emplace(frame.filename, size);
        }
    return images;
}

void load_images(const std::string& dir, const gaf_file& file, const std::vector<frame_selection>& shown,
                 frame_images& images, const frames_done& each) {
    const std::set<std::string> hand_made = static_files(file);
    const std::size_t all = frames_in(file);
    std::size_t done = 0;
    images_by_pixels seen;
    // Starts from the images already loaded, so a second call shares pixels with those of the
    // first.
    for (const auto& [name, image] : images.loaded) seen[pixels_hash(image.get())].push_back(image);
    for (std::size_t g = 0; g < file.gadgets.size(); ++g) {
        const gaf_gadget& cursor = file.gadgets[g];
        for (std::size_t i = 0; i < cursor.frames.size(); ++i) {
            const std::string& name = cursor.frames[i].filename;
            if (each) each(done++, all);
            // A file with a result is left alone, so a further call with a wider selection adds
            // only what is still missing, and a problem once recorded stays.
            if (images.loaded.count(name) || images.problems.count(name)) continue;
            const bool wanted = g < shown.size() && frame_shown(shown[g], i);
            // Decided frame by frame: a file left out at one frame is still loaded when a later
            // frame that is shown names it.
            if (wanted || !images.sizes.count(name)) load_one(dir, name, hand_made.count(name) > 0, images, seen);
        }
    }
}

std::vector<file_problem> image_problems(const std::string& dir, const gaf_file& file, const frame_images& images) {
    std::vector<file_problem> problems;
    std::set<std::string> told;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames) {
            const auto problem = images.problems.find(frame.filename);
            // The problem is looked up first, so told holds only names already reported.
            if (problem == images.problems.end() || !told.insert(frame.filename).second) continue;
            problems.push_back({path_in(dir, frame.filename), problem->second});
        }
    return problems;
}

BITMAP* image_of(const frame_images& images, const std::string& name) {
    const auto found = images.loaded.find(name);
    // The pointer is borrowed: it stays valid only while images, or another holder of the shared
    // image, keeps it.
    return found == images.loaded.end() ? nullptr : found->second.get();
}

std::vector<frame_selection> every_frame(const gaf_file& file) {
    std::vector<frame_selection> all;
    // The whole count goes into head: 12 frames give {12, 0, 0}, with no gap or tail.
    for (const gaf_gadget& cursor : file.gadgets) all.push_back({cursor.frames.size(), 0, 0});
    return all;
}
