#include "generator/notices.h"

#include <allegro.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "formats/cursor_set.h"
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

// The number i of a file named NAMEi.tga, or -1.
int frame_number(const std::string& file, const std::string& name) {
    if (file.size() <= name.size() + 4 || file.size() > name.size() + 10 || file.compare(0, name.size(), name) != 0 ||
        file.compare(file.size() - 4, 4, ".tga") != 0)
        return -1;
    const std::size_t digits = file.size() - name.size() - 4;
    const std::string number = file.substr(name.size(), digits);
    if (number.find_first_not_of("0123456789") != std::string::npos || (number[0] == '0' && digits > 1)) return -1;
    return std::stoi(number);
}

void print_stale_frames(std::ostream& out, int blue_rows, const std::vector<std::string>& names) {
    std::map<std::string, int> frames;
    for (const set_cursor& cursor : cursor_set())
        if (cursor.rule != drawing_rule::none) frames[cursor.name] = frame_count(cursor, blue_rows);
    std::map<std::string, std::set<int>> stale;
    for (const std::string& filename : names) {
        for (const auto& [name, count] : frames) {
            const int i = frame_number(filename, name);
            if (i >= count) stale[name].insert(i);
        }
    }
    for (const set_cursor& cursor : cursor_set()) {
        const auto found = stale.find(cursor.name);
        if (found == stale.end()) continue;
        const std::set<int>& numbers = found->second;
        const std::string first = cursor.name + std::to_string(*numbers.begin()) + ".tga";
        const std::string last = cursor.name + std::to_string(*numbers.rbegin()) + ".tga";
        if (numbers.size() == 1)
            out << "cursors: " << first << ": a frame file of an earlier, larger set, not named in cursors.gaf.txt\n";
        else
            out << "cursors: " << first << " to " << last << ": " << numbers.size()
                << " frame files of an earlier, larger set, not named in cursors.gaf.txt\n";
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
    print_stale_frames(out, blue_rows, names);
    return out.str();
}
