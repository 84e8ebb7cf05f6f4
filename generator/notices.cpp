#include "generator/notices.h"

#include <allegro.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "formats/cursor_set.h"
#include "generator/stale_frames.h"
#include "platform/path_text.h"

namespace {

// "0-3, 5, 7-9"
std::string ranges(const std::vector<int>& numbers) {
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

void print_cut_frames(std::ostream& out, const run_notices& notes) {
    for (const auto& [name, frames] : notes.cut_frames)
        out << "cursors: " << name << ": " << (frames.size() == 1 ? "frame " : "frames ") << ranges(frames)
            << (frames.size() == 1 ? " reaches" : " reach") << " the edge of the 128 x 128 canvas and "
            << (frames.size() == 1 ? "is" : "are") << " cut there\n";
}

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
                users.push_back(cursor.name);
                break;
            }
    return users;
}

bool present(const std::string& filename) {
    std::error_code error;
    return std::filesystem::exists(path_of(filename), error);
}

// One line for each static cursor with images missing; an image two cursors
// share is reported with the first.
void print_missing_static_images(std::ostream& out) {
    std::set<std::string> reported;
    for (const set_cursor& cursor : cursor_set()) {
        std::vector<std::string> missing;
        for (const static_frame& frame : cursor.fixed)
            if (!present(frame.filename) && reported.insert(frame.filename).second)
                missing.push_back(frame.filename);
        if (missing.empty()) continue;
        const std::vector<std::string> users = users_of(missing.front());
        out << "cursors: " << joined(missing, ", ") << ": not in the folder (" << (users.size() == 1 ? "image" : "images")
            << " of " << joined(users, " and ") << ", hotspot fixed at " << cursor.fixed.front().x_pos << ", "
            << cursor.fixed.front().y_pos << ")\n";
    }
}

// One line for each static cursor's image saved into images/, where no run
// reads it: the one beside images/ is used, or, missing, noticed above.
void print_static_images_in_sources(std::ostream& out) {
    std::set<std::string> reported;
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed) {
            const std::string tga = frame.filename;
            const std::string png = tga.substr(0, tga.size() - 4) + ".png";
            for (const std::string& name : {tga, png}) {
                if (!present("images/" + name) || !reported.insert(name).second) continue;
                const std::string used = present(tga) ? " (the set's own " + tga + " is used)" : "";
                out << "cursors: images/" << name << ": the image of " << joined(users_of(tga), " and ")
                    << " belongs beside images/, not in it"
                    << (name == png ? ", as a TGA: save it there as " + tga : used + ": move it there") << "\n";
            }
        }
}

void print_stale_frames(std::ostream& out, int blue_rows, const std::vector<std::string>& names, bool removed) {
    for (const stale_cursor_frames& cursor : stale_frames(blue_rows, names)) {
        const std::vector<int>& numbers = cursor.numbers;
        const std::string first = cursor.cursor + std::to_string(numbers.front()) + ".tga";
        const std::string last = cursor.cursor + std::to_string(numbers.back()) + ".tga";
        if (numbers.size() == 1)
            out << "cursors: " << first << ": a frame file of an earlier, larger set, not named in cursors.gaf.txt";
        else
            out << "cursors: " << first << " to " << last << ": " << numbers.size()
                << " frame files of an earlier, larger set, not named in cursors.gaf.txt";
        if (!removed) out << " (cursors --remove-stale removes " << (numbers.size() == 1 ? "it" : "them") << ")";
        out << "\n";
    }
}

}  // namespace

void note_source(run_notices& notes, const std::string& path, const BITMAP* image) {
    if (image->w > 128 || image->h > 128)
        notes.large_sources.push_back(path + ": " + std::to_string(image->w) + " x " + std::to_string(image->h) +
                                      " pixels, larger than the 128 x 128 canvas");
}

void note_cut_frame(run_notices& notes, const std::string& name, int i) {
    if (notes.cut_frames.empty() || notes.cut_frames.back().first != name) notes.cut_frames.push_back({name, {}});
    notes.cut_frames.back().second.push_back(i);
}

std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(".", error))
        names.push_back(text_of(file.path().filename()));
    return names;
}

std::string notices_text(const run_notices& notes, int blue_rows) {
    if (notes.quiet) return "";
    return notices_text(notes, blue_rows, folder_names());
}

std::string notices_text(const run_notices& notes, int blue_rows, const std::vector<std::string>& names) {
    if (notes.quiet) return "";
    std::ostringstream out;
    for (const std::string& line : notes.source_notes) out << "cursors: " << line << "\n";
    for (const std::string& line : notes.large_sources) out << "cursors: " << line << "\n";
    print_cut_frames(out, notes);
    print_missing_static_images(out);
    print_static_images_in_sources(out);
    print_stale_frames(out, blue_rows, names, notes.removed_stale);
    return out.str();
}
