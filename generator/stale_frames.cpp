/*
 * Picks out frame files numbered at or past their cursor's present frame count, then words them
 * for a notice or deletes them. Both the listing and the removal rebuild file names from cursor
 * and number, so parsing accepts only names that rebuild exactly. Names are looked up relative to
 * the working folder.
 */
#include "generator/stale_frames.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "formats/cursor_set.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace {

// The number i of a file named NAMEi.tga, or -1.
int frame_number(const std::string& file, const std::string& name) {
    // Leaves room for one to six digits between name and extension, so std::stoi below cannot
    // overflow.
    if (file.size() <= name.size() + 4 || file.size() > name.size() + 10 || file.compare(0, name.size(), name) != 0 ||
        file.compare(file.size() - 4, 4, ".tga") != 0)
        return -1;
    const std::size_t digits = file.size() - name.size() - 4;
    const std::string number = file.substr(name.size(), digits);
    // A leading zero is refused: "08" would parse as 8 and rebuild as another file's name, while a
    // lone "0" passes.
    if (number.find_first_not_of("0123456789") != std::string::npos || (number[0] == '0' && digits > 1)) return -1;
    return std::stoi(number);
}

std::string frame_file(const std::string& cursor, int i) { return cursor + std::to_string(i) + ".tga"; }

bool plain_file(const std::string& name) {
    // symlink_status does not follow links, so a link is not taken for its target; an error also
    // gives false.
    std::error_code error;
    return std::filesystem::symlink_status(path_of(name), error).type() == std::filesystem::file_type::regular;
}

}  // namespace

std::vector<stale_cursor_frames> stale_frames(int blue_rows, const std::vector<std::string>& names) {
    std::map<std::string, int> frames;
    // Cursors whose rule is none are left out, so no file of theirs counts as stale.
    for (const set_cursor& cursor : cursor_set())
        if (cursor.rule != drawing_rule::none) frames[cursor.name] = frame_count(cursor, blue_rows);
    std::map<std::string, std::set<int>> stale;
    for (const std::string& filename : names)
        for (const auto& [name, count] : frames) {
            const int i = frame_number(filename, name);
            if (i >= count) stale[name].insert(i);
        }
    std::vector<stale_cursor_frames> found;
    // The maps sort by name; walking the set again restores its order.
    for (const set_cursor& cursor : cursor_set()) {
        const auto numbers = stale.find(cursor.name);
        if (numbers != stale.end()) found.push_back({cursor.name, {numbers->second.begin(), numbers->second.end()}});
    }
    return found;
}

std::string stale_files_named(const std::vector<stale_cursor_frames>& stale) {
    std::string text;
    for (const stale_cursor_frames& cursor : stale) {
        const std::vector<int>& numbers = cursor.numbers;
        // Numbers 8, 9, 10, 12 give "8 to 10", then 12 alone: j stops at the last consecutive
        // number and i resumes after it.
        for (std::size_t i = 0; i < numbers.size();) {
            std::size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            text += (text.empty() ? "" : ", ") + frame_file(cursor.cursor, numbers[i]);
            if (j > i) text += " to " + frame_file(cursor.cursor, numbers[j]);
            i = j + 1;
        }
    }
    return text;
}

stale_removal remove_stale_frames(int blue_rows, const std::vector<std::string>& names) {
    stale_removal removal;
    for (const stale_cursor_frames& cursor : stale_frames(blue_rows, names)) {
        stale_cursor_frames removed{cursor.cursor, {}};
        for (const int i : cursor.numbers) {
            const std::string file = frame_file(cursor.cursor, i);
            if (!plain_file(file)) continue;
            // Deletion is tried only when this finds no problem; either step's problem is reported
            // and the loop goes on.
            std::string problem = replace_problem(file);
            if (problem.empty()) problem = remove_file(file);
            if (!problem.empty()) {
                removal.problems.push_back({file, "cannot be removed: " + problem});
                continue;
            }
            removed.numbers.push_back(i);
            ++removal.count;
        }
        if (!removed.numbers.empty()) removal.removed.push_back(removed);
    }
    return removal;
}
