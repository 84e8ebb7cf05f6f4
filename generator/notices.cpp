/*
 * Gathers what a user should be told about a run and words it. While the run works, note_source
 * and note_cut_frame record facts in run_notices; afterwards notice_list turns these into notices
 * and adds what it finds by looking at the working folder. notices_text prints that list one line
 * per notice, except that soft pixel notices are merged into one line. The quiet flag silences the
 * list and the text, not the recording.
 */
#include "generator/notices.h"

#include <allegro.h>

#include <cstdint>
#include <filesystem>
#include <set>

#include "formats/cursor_set.h"
#include "generator/animations/animations.h"
#include "generator/stale_frames.h"
#include "platform/path_text.h"

namespace {

// "0-3, 5, 7-9"
std::string ranges(const std::vector<int>& numbers) {
    // Each pass takes the longest run of consecutive numbers from i to j and continues after it.
    // The numbers must be in ascending order without repeats for the runs to be found whole; a run
    // of two is written as a range too, 4-5.
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// Singular or plural follows the number of frames, not of ranges: frames 0 and 1 give "frames 0-1
// reach", frame 5 alone "frame 5 reaches".
std::string cut_frames_text(const std::string& name, const std::vector<int>& frames) {
    return name + ": " + (frames.size() == 1 ? "frame " : "frames ") + ranges(frames) +
           (frames.size() == 1 ? " reaches" : " reach") + " the edge of the 128 x 128 canvas and " +
           (frames.size() == 1 ? "is" : "are") + " cut there";
}

// The last separator stands before the final word when there are at least two: a, b, c with " and
// " gives "a, b and c", and a alone stays "a".
std::string joined(const std::vector<std::string>& words, const char* last_separator) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last_separator : ", ") + words[i];
    return text;
}

// The static cursors that name a file.
std::vector<std::string> users_of(const std::string& filename) {
    std::vector<std::string> users;
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed)
            if (frame.filename == filename) {
                // Leaving the inner loop at the first match lists a cursor once even if several of
                // its frames use the image.
                users.push_back(cursor.name);
                break;
            }
    return users;
}

bool present(const std::string& filename) {
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    return std::filesystem::exists(path_of(filename), error);
}

// One notice for each static cursor with images missing; an image two
// cursors share is reported with the first.
void list_missing_static_images(std::vector<run_notice>& list) {
    // Kept across cursors, so an image already reported is not missing again for the next one; a
    // cursor left with nothing new gets no notice.
    std::set<std::string> reported;
    for (const set_cursor& cursor : cursor_set()) {
        std::vector<std::string> missing;
        for (const static_frame& frame : cursor.fixed)
            if (!present(frame.filename) && reported.insert(frame.filename).second)
                missing.push_back(frame.filename);
        if (missing.empty()) continue;
        // The users named are those of the first missing image, and the hotspot below is that of
        // the cursor's first frame. Both exist here, because missing is not empty.
        const std::vector<std::string> users = users_of(missing.front());
        const std::string text = joined(missing, ", ") + ": not in the folder (" +
                                 (users.size() == 1 ? "image" : "images") + " of " + joined(users, " and ") +
                                 ", hotspot fixed at " + std::to_string(cursor.fixed.front().x_pos) + ", " +
                                 std::to_string(cursor.fixed.front().y_pos) + ")";
        list.push_back({"missing_image", joined(missing, ", "), users, {}, text});
    }
}

// One notice for each static cursor's image saved into images/, where no run
// reads it: the one beside images/ is used, or, missing, noticed above.
void list_static_images_in_sources(std::vector<run_notice>& list) {
    std::set<std::string> reported;
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed) {
            const std::string tga = frame.filename;
            // Cuts the last four characters, so the set's file names must end in an extension of
            // that length: cursorgrn0.tga becomes cursorgrn0.png.
            const std::string png = tga.substr(0, tga.size() - 4) + ".png";
            for (const std::string& name : {tga, png}) {
                // Presence is tested first, so that a name enters reported only when a notice
                // follows. Cursors sharing the image then give one notice, which names them all
                // through users_of.
                if (!present("images/" + name) || !reported.insert(name).second) continue;
                const std::string used = present(tga) ? " (the set's own " + tga + " is used)" : "";
                const std::vector<std::string> users = users_of(tga);
                list.push_back({"static_image_in_sources", "images/" + name, users, {},
                                "images/" + name + ": the image of " + joined(users, " and ") +
                                    " belongs beside images/, not in it" +
                                    (name == png ? ", as a TGA: save it there as " + tga : used + ": move it there")});
            }
        }
}

void list_stale_frames(std::vector<run_notice>& list, int blue_rows, const std::vector<std::string>& names,
                       bool removed) {
    for (const stale_cursor_frames& cursor : stale_frames(blue_rows, names)) {
        // Must not be empty, since its first and last numbers name the files. Numbers 8, 9 and 12
        // read as "8 to 12" with a count of 3, so the count tells when there are gaps.
        const std::vector<int>& numbers = cursor.numbers;
        const std::string first = cursor.cursor + std::to_string(numbers.front()) + ".tga";
        const std::string last = cursor.cursor + std::to_string(numbers.back()) + ".tga";
        std::string text = numbers.size() == 1
                               ? first + ": a frame file of an earlier, larger set, not named in cursors.gaf.txt"
                               : first + " to " + last + ": " + std::to_string(numbers.size()) +
                                     " frame files of an earlier, larger set, not named in cursors.gaf.txt";
        // The hint at the option is left out when the run has removed the files itself.
        if (!removed) text += std::string(" (cursors --remove-stale removes ") + (numbers.size() == 1 ? "it" : "them") + ")";
        list.push_back({"stale_frames", first, {cursor.cursor}, numbers, text});
    }
}

// The cursors whose rules lay source id by its visible pixels.
std::vector<std::string> cursors_laying(source_id id) {
    // An empty result means that no cursor's rule lays this source by its visible pixels;
    // note_source relies on that to skip the pixel count.
    std::vector<std::string> names;
    for (const set_cursor& cursor : cursor_set())
        for (const source_id laid : sources_laid_opaque(cursor.rule))
            if (laid == id) {
                names.push_back(cursor.name);
                break;
            }
    return names;
}

long long partly_transparent_pixels(const BITMAP* image) {
    // The casts are there because Allegro's functions take a non-const BITMAP; the image is only
    // read.
    const int depth = bitmap_color_depth(const_cast<BITMAP*>(image));
    long long count = 0;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x) {
            const int a = geta_depth(depth, getpixel(const_cast<BITMAP*>(image), x, y));
            // Alpha 0 is clear and 255 opaque; only the values from 1 to 254 count.
            if (a != 0 && a != 255) ++count;
        }
    return count;
}

// Whether image is source id's default sprite, pixel for pixel.
bool is_default_sprite(source_id id, const BITMAP* image) {
    BITMAP* bitmap = const_cast<BITMAP*>(image);
    const int depth = bitmap_color_depth(bitmap);
    // The channels are put into one fixed order, alpha highest, so the checksum does not depend on
    // the layout Allegro chose: opaque red is always 0xFFFF0000. The casts come before the shifts
    // because 255 << 24 does not fit a signed int.
    std::vector<std::uint32_t> argb;
    argb.reserve(static_cast<std::size_t>(image->w) * static_cast<std::size_t>(image->h));
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x) {
            const int c = getpixel(bitmap, x, y);
            argb.push_back(static_cast<std::uint32_t>(geta_depth(depth, c)) << 24 |
                           static_cast<std::uint32_t>(getr_depth(depth, c)) << 16 |
                           static_cast<std::uint32_t>(getg_depth(depth, c)) << 8 |
                           static_cast<std::uint32_t>(getb_depth(depth, c)));
        }
    return pixels_crc(image->w, image->h, argb) == default_source_crc[id];
}

}  // namespace

void note_source(run_notices& notes, source_id id, const std::string& path, const BITMAP* image) {
    // Stands before the early return, so a large source is noted whether or not a cursor lays it
    // by its visible pixels. Exactly 128 x 128 is not large.
    if (image->w > 128 || image->h > 128) notes.large_sources.push_back({path, image->w, image->h});
    if (cursors_laying(id).empty()) return;
    const long long soft = partly_transparent_pixels(image);
    // The checksum is computed only for an image that has soft pixels; those of an unchanged
    // default sprite are not noted.
    if (soft > 0 && !is_default_sprite(id, image)) notes.soft_sources.push_back({id, path, soft});
}

void note_cut_frame(run_notices& notes, const std::string& name, int i) {
    // Compares with the last entry alone, so the frames of one cursor must be noted one after
    // another, in ascending order for ranges. Frames of two cursors noted in turn would open a new
    // entry at each change.
    if (notes.cut_frames.empty() || notes.cut_frames.back().first != name) notes.cut_frames.push_back({name, {}});
    notes.cut_frames.back().second.push_back(i);
}

std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. The names come in the order the system
    // yields them, unsorted.
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(".", error))
        names.push_back(text_of(file.path().filename()));
    return names;
}

std::string notices_text(const run_notices& notes, int blue_rows) {
    // Returns before the folder is read, which a quiet run does not need.
    if (notes.quiet) return "";
    return notices_text(notes, blue_rows, folder_names());
}

std::vector<run_notice> notice_list(const run_notices& notes, int blue_rows, const std::vector<std::string>& names) {
    std::vector<run_notice> list;
    if (notes.quiet) return list;
    for (const large_source& source : notes.large_sources)
        list.push_back({"large_source", source.path, {}, {},
                        source.path + ": " + std::to_string(source.w) + " x " + std::to_string(source.h) +
                            " pixels, larger than the 128 x 128 canvas"});
    for (const soft_source& source : notes.soft_sources) {
        // Not empty, because note_source records a soft source only when some cursor lays it.
        const std::vector<std::string> users = cursors_laying(source.id);
        list.push_back({"soft_pixels", source.path, users, {},
                        source.path + ": " + std::to_string(source.pixels) + " partly transparent " +
                            (source.pixels == 1 ? "pixel" : "pixels") + ", drawn opaque in " + joined(users, " and ") +
                            (users.size() == 1 ? ", which lays" : ", which lay") +
                            " this source by its visible pixels; make each pixel clear or opaque"});
    }
    // The file name is left empty, since the notice covers several frames; the cursor and the
    // frame numbers identify them.
    for (const auto& [name, frames] : notes.cut_frames)
        list.push_back({"cut_frames", "", {name}, frames, cut_frames_text(name, frames)});
    list_missing_static_images(list);
    list_static_images_in_sources(list);
    list_stale_frames(list, blue_rows, names, notes.removed_stale);
    return list;
}

// The sources with partly transparent pixels drawn opaque, in one line when
// there are several (the default sprites have a few each).
std::string soft_pixels_line(const std::vector<run_notice>& list, const run_notices& notes) {
    std::vector<std::string> parts;
    for (const run_notice& notice : list)
        if (notice.kind == "soft_pixels") parts.push_back(notice.text);
    // A single notice keeps its full wording; from two on, a shorter line is built from the
    // recorded sources.
    if (parts.size() < 2) return parts.empty() ? "" : parts.front();
    std::string line;
    for (std::size_t i = 0; i < notes.soft_sources.size(); ++i) {
        const soft_source& source = notes.soft_sources[i];
        // The word "pixels" follows the first count only, giving "A (12 pixels in x), B (3 in y)".
        line += (i ? ", " : "") + source.path + " (" + std::to_string(source.pixels) + (i ? "" : " pixels") + " in " +
                joined(cursors_laying(source.id), " and ") + ")";
    }
    return line + ": partly transparent pixels, drawn opaque where these cursors lay the source by its visible "
                  "pixels; make each pixel clear or opaque";
}

std::string notices_text(const run_notices& notes, int blue_rows, const std::vector<std::string>& names) {
    const std::vector<run_notice> list = notice_list(notes, blue_rows, names);
    std::string out;
    // The merged line appears where the first soft pixel notice stands in the list, and the later
    // ones are skipped because it already covers them.
    bool soft_told = false;
    for (const run_notice& notice : list) {
        if (notice.kind != "soft_pixels")
            out += "cursors: " + notice.text + "\n";
        else if (!soft_told)
            out += "cursors: " + soft_pixels_line(list, notes) + "\n";
        soft_told = soft_told || notice.kind == "soft_pixels";
    }
    return out;
}
