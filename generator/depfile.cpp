/*
 * Builds the text of a make-style dependency file and writes it to disk. The prerequisites are
 * gathered once, the sources first and then the static images found in the working folder, and
 * that one list feeds both the main rule and the empty rules after it. Names pass through the
 * folder prefix first and the escaping last, so a folder with spaces in it is escaped too.
 */
#include "generator/depfile.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "formats/cursor_set.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/path_text.h"

namespace {

// A name as make and ninja read it: a space (and the backslashes before
// it), # and $ escaped.
std::string escaped(const std::string& name) {
    // Backslashes are copied as they come and counted, because they need doubling only once a
    // space or tab follows: one backslash and a space come out as three backslashes and the space.
    std::string text;
    std::size_t backslashes = 0;
    for (const char c : name) {
        if (c == ' ' || c == '\t') {
            text.append(backslashes + 1, '\\');
        } else if (c == '#') {
            text += '\\';
        } else if (c == '$') {
            text += '$';
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        text += c;
    }
    return text;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + (folder.back() == '/' || folder.back() == '\\' ? "" : "/") + name;
}

}  // namespace

std::string depfile_text(const std::string& folder, const std::vector<std::string>& sources) {
    std::vector<std::string> prerequisites;
    for (const std::string& source : sources) prerequisites.push_back(in_folder(folder, source));
    // Cursors may share an image; inserting before the look on disk makes each name tested and
    // listed once.
    std::set<std::string> images;
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed)
            if (images.insert(frame.filename).second && entry_exists(frame.filename))
                prerequisites.push_back(in_folder(folder, frame.filename));
    std::string text = escaped(in_folder(folder, "cursors.gaf.txt")) + ":";
    for (const std::string& name : prerequisites) text += " \\\n " + escaped(name);
    text += "\n";
    for (const std::string& name : prerequisites) text += "\n" + escaped(name) + ":\n";
    return text;
}

file_problem write_depfile(const std::string& given, const std::string& path, const std::string& folder,
                           const std::vector<std::string>& sources) {
    const std::string text = depfile_text(folder, sources);
    // A file that already holds the text is left unwritten, so its modification time stays as it
    // was.
    if (regular_file_holds(path, text.data(), text.size()).holds) return {};
    return {given, write_output_file(path, text.data(), text.size())};
}

std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path_of(path), error);
    return error ? path : text_of(full);
}
