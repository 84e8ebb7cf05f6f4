#include "generator/output_writer.h"

#include <cstring>

#include "platform/file_system.h"

const char* const staging_folder = ".cursors-staging";

namespace {

const char* const description_name = "cursors.gaf.txt";

std::string staged_path(const std::string& name) { return std::string(staging_folder) + "/" + name; }

// The problem a target's fault is reported with, as when files were written
// in place: frames "cannot be saved", the description "cannot be created".
std::string target_fault(const std::string& name) {
    return name == description_name ? "cannot be created: " : "cannot be saved: ";
}

// Every staged file closed without error, or the problem of the first.
file_problem close_staged_files() {
    std::string path;
    const std::string problem = close_written_files(path);
    if (problem.empty()) return {};
    const std::string name = path.substr(std::strlen(staging_folder) + 1);
    return {name, (name == description_name ? "cannot be written: " : "cannot be saved: ") + problem};
}

file_problem stage(staging& files, const std::string& name, const void* data, std::size_t size,
                  const std::string& fault) {
    const std::string problem = write_whole_file(staged_path(name), data, size);
    if (!problem.empty()) return {name, fault + problem};
    files.staged.push_back(name);
    return {};
}

}  // namespace

file_problem lock_output_folder() {
    bool busy = false;
    const std::string problem = lock_folder(".", busy);
    if (busy) return {working_folder(), "another run of cursors is writing into this folder"};
    if (!problem.empty()) return {working_folder(), "cannot be locked: " + problem};
    const std::string leftover = remove_tree(staging_folder);
    if (!leftover.empty()) return {staging_folder, "cannot be removed: " + leftover};
    return {};
}

file_problem open_staging(staging& files) {
    files.staged.clear();
    // A folder that takes no new files: the description is the first file
    // a run in it cannot create.
    const std::string problem = make_folder(staging_folder);
    if (!problem.empty()) return {description_name, "cannot be created: " + problem};
    files.open = true;
    return {};
}

file_problem stage_frame(staging& files, const std::string& name, const std::vector<unsigned char>& bytes) {
    return stage(files, name, bytes.data(), bytes.size(), "cannot be saved: ");
}

file_problem stage_description(staging& files, const std::string& text) {
    return stage(files, description_name, text.data(), text.size(), "cannot be written: ");
}

file_problem commit_output(staging& files) {
    const file_problem unclosed = close_staged_files();
    if (failed(unclosed)) return unclosed;
    for (const std::string& name : files.staged) {
        const std::string problem = replace_problem(name);
        if (!problem.empty()) return {name, target_fault(name) + problem};
    }
    for (const std::string& name : files.staged) {
        const std::string problem = replace_file(staged_path(name), name);
        if (!problem.empty()) return {name, "cannot be moved into place: " + problem};
    }
    files.staged.clear();
    files.open = false;
    return {};
}

file_problem remove_staging_folder() {
    const std::string problem = remove_tree(staging_folder);
    if (!problem.empty()) return {staging_folder, "cannot be removed: " + problem};
    return {};
}

void discard_staging(staging& files) {
    std::string ignored;
    close_written_files(ignored);
    files.staged.clear();
    if (files.open) remove_tree(staging_folder);
    files.open = false;
}
