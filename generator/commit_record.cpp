/*
 * Makes a batch of file moves that can be completed after an interruption or rolled back after a
 * failure. A name serves twice: alone it is the destination path, and under staging it is the new
 * file waiting there. record_commit must come before the moves, which finish_commit makes, in a
 * later run with the names from read_commit_record. The record stores names only, so undo_moves
 * depends on the states that record_commit returned.
 */
#include "generator/commit_record.h"

#include "formats/cursor_set.h"
#include "formats/read_file.h"
#include "platform/file_system.h"

namespace {

const char record_head[] = "cursors commit\n";
const char record_end[] = "end\n";
// A folder of its own, because a kept file and its staged replacement have the same name.
const char earlier_folder[] = "earlier";

std::string in(const std::string& staging, const std::string& name) { return staging + "/" + name; }
std::string earlier_path(const std::string& staging, const std::string& name) {
    return staging + "/" + earlier_folder + "/" + name;
}

// Names are written unescaped, one per line, so none may be empty or contain a newline.
std::string record_text(const std::vector<std::string>& names) {
    std::string text = record_head;
    for (const std::string& name : names) text += name + "\n";
    return text + record_end;
}

// The names of a record's text; false when it is not one whole record.
bool parse_record(const std::string& text, std::vector<std::string>& names) {
    const std::string head = record_head;
    const std::string end = record_end;
    // The size test has to precede the last comparison, whose start position would wrap around on
    // a shorter text.
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + end.size() ||
        text.compare(text.size() - end.size(), end.size(), end) != 0)
        return false;
    for (std::size_t at = head.size(); at < text.size() - end.size();) {
        const std::size_t line_end = text.find('\n', at);
        if (line_end == at) return false;
        names.push_back(text.substr(at, line_end - at));
        at = line_end + 1;
    }
    return true;
}

// The result runs parallel to names. A file marked not_kept does not stop the commit, but
// undo_moves refuses once it has moved.
std::vector<earlier_file> keep_earlier_files(const std::string& staging, const std::vector<std::string>& names) {
    const bool folder_made = make_folder(in(staging, earlier_folder)).empty();
    std::vector<earlier_file> earlier;
    for (const std::string& name : names) {
        if (!entry_exists(name))
            earlier.push_back(earlier_file::none);
        else if (folder_made && link_file(name, earlier_path(staging, name)).empty())
            earlier.push_back(earlier_file::kept);
        else
            earlier.push_back(earlier_file::not_kept);
    }
    return earlier;
}

}  // namespace

recorded_moves record_commit(const std::string& staging, const std::vector<std::string>& names) {
    recorded_moves recorded{"", keep_earlier_files(staging, names)};
    const std::string text = record_text(names);
    const std::string written = in(staging, std::string(commit_record) + ".new");
    recorded.problem = write_whole_file(written, text.data(), text.size());
    std::string unclosed;
    // Closed before the rename, so the record's final name never refers to a file still being
    // written.
    if (recorded.problem.empty()) recorded.problem = close_written_files(unclosed);
    if (recorded.problem.empty()) recorded.problem = replace_file(written, in(staging, commit_record));
    return recorded;
}

recorded_commit read_commit_record(const std::string& staging) {
    recorded_commit record;
    const std::string path = in(staging, commit_record);
    if (!entry_exists(path)) return record;
    // Set before reading, so an unreadable record differs from an absent one.
    record.found = true;
    std::vector<unsigned char> data;
    record.problem = read_regular_file(path, 64 << 20, "too large for the record of a commit", data);
    if (record.problem.empty() && !parse_record(std::string(data.begin(), data.end()), record.names))
        record.problem = "not the record of a commit";
    return record;
}

// Stops at the first failure to keep the order. With a, b, c and a already moved, a repeated call
// skips a and continues with b.
file_problem finish_commit(const std::string& staging, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!entry_exists(in(staging, name))) continue;  // moved before the run stopped
        const std::string problem = replace_file(in(staging, name), name);
        if (!problem.empty()) return {name, problem};
    }
    return {};
}

// With earlier holding kept, none, not_kept, moved = 2 restores the first name and removes the
// second; moved = 3 returns the third's message before touching anything.
std::string undo_moves(const std::string& staging, const std::vector<std::string>& names,
                       const std::vector<earlier_file>& earlier, std::size_t moved) {
    // All or nothing: a partial undo would leave the folder neither set, and
    // the commit could no longer be finished either.
    for (std::size_t i = 0; i < moved && i < names.size(); ++i)
        if (earlier[i] == earlier_file::not_kept) return names[i] + ": its earlier file could not be kept";
    for (std::size_t i = 0; i < moved && i < names.size(); ++i) {
        const std::string problem = earlier[i] == earlier_file::kept
                                        ? replace_file(earlier_path(staging, names[i]), names[i])
                                        : remove_file(names[i]);
        if (!problem.empty()) return names[i] + ": " + problem;
    }
    return "";
}
