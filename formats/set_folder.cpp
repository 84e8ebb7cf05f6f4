/*
 * Recognises a set's images folder given in place of the set, and words the message that names the
 * folder to type instead.
 */
#include "formats/set_folder.h"

#include <filesystem>
#include <system_error>

#include "formats/cursor_set.h"
#include "platform/path_text.h"
#include "platform/shell_words.h"

std::vector<std::string> sources_held_in(const std::string& folder) {
    std::error_code error;
    // Resolving the path first gives "." or a symbolic link its real last name, so running inside
    // the images folder is noticed too.
    const std::filesystem::path where = std::filesystem::canonical(path_of(folder.empty() ? "." : folder), error);
    if (error || text_of(where.filename()) != "images") return {};
    std::vector<std::string> held;
    for (const char* name : source_names)
        for (const char* extension : {".tga", ".png"}) {
            const std::string file = std::string(name) + extension;
            // A file whose lookup fails counts as not held.
            if (std::filesystem::exists(where / path_of(file), error)) held.push_back(file);
        }
    return held;
}

std::string folder_above(const std::string& given) {
    std::string folder = given;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // These have no name to cut off, so the parent is spelled out.
    if (folder.empty() || folder == ".") return "..";
    const std::size_t slash = folder.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (last != "images") return folder + "/..";
    if (slash == std::string::npos) return ".";
    // For "/images" the slash is the root itself and is kept.
    return slash == 0 ? folder.substr(0, 1) : folder.substr(0, slash);
}

std::string images_folder_given(const std::string& program, const std::string& given,
                                const std::vector<std::string>& held) {
    std::string named;
    // Names two files at most: three held give "A, B, ...".
    for (std::size_t i = 0; i < held.size() && i < 2; ++i) named += (i == 0 ? "" : ", ") + held[i];
    if (held.size() > 2) named += ", ...";
    return "holds the source sprites itself (" + named + "): it is the images folder of a set, not the set; type " +
           shell_command(program, {}, {folder_above(given)}) + " (the set's folder)";
}
