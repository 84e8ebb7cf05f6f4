#include "generator/output_writer.h"

#include <cstring>
#include <iostream>

#include "generator/failure.h"
#include "platform/file_system.h"

const char* const staging_folder = ".cursors-staging";

namespace {

const char* const description_name = "cursors.gaf.txt";

// Whether this run made the staging folder, and the files staged so far,
// in the order they will be moved.
bool staging_open = false;
std::vector<std::string> staged;

std::string staged_path(const std::string& name) { return std::string(staging_folder) + "/" + name; }

// The problem a target's fault is reported with, as when files were written
// in place: frames "cannot be saved", the description "cannot be created".
std::string target_fault(const std::string& name) {
    return name == description_name ? "cannot be created: " : "cannot be saved: ";
}

// Every staged file closed without error, or the run stops here.
void close_staged_files() {
    std::string path;
    const std::string problem = close_written_files(path);
    if (problem.empty()) return;
    const std::string name = path.substr(std::strlen(staging_folder) + 1);
    fail(name, (name == description_name ? "cannot be written: " : "cannot be saved: ") + problem);
}

void stage(const std::string& name, const void* data, std::size_t size, const std::string& fault) {
    const std::string problem = write_whole_file(staged_path(name), data, size);
    if (!problem.empty()) fail(name, fault + problem);
    staged.push_back(name);
}

}  // namespace

void lock_output_folder() {
    bool busy = false;
    const std::string problem = lock_folder(".", busy);
    if (busy) fail(working_folder(), "another run of cursors is writing into this folder");
    if (!problem.empty()) fail(working_folder(), "cannot be locked: " + problem);
    const std::string leftover = remove_tree(staging_folder);
    if (!leftover.empty()) fail(staging_folder, "cannot be removed: " + leftover);
}

void open_staging() {
    staged.clear();
    // A folder that takes no new files: the description is the first file
    // a run in it cannot create.
    const std::string problem = make_folder(staging_folder);
    if (!problem.empty()) fail(description_name, "cannot be created: " + problem);
    staging_open = true;
}

void stage_frame(const std::string& name, const std::vector<unsigned char>& bytes) {
    stage(name, bytes.data(), bytes.size(), "cannot be saved: ");
}

void stage_description(const std::string& text) {
    stage(description_name, text.data(), text.size(), "cannot be written: ");
}

void commit_output() {
    close_staged_files();
    for (const std::string& name : staged) {
        const std::string problem = replace_problem(name);
        if (!problem.empty()) fail(name, target_fault(name) + problem);
    }
    for (const std::string& name : staged) {
        const std::string problem = replace_file(staged_path(name), name);
        if (!problem.empty()) fail(name, "cannot be moved into place: " + problem);
    }
    staged.clear();
    staging_open = false;
    // Every file is in place; a staging folder left behind is cleared by
    // the next run.
    const std::string problem = remove_tree(staging_folder);
    if (!problem.empty()) std::cerr << "cursors: " << staging_folder << ": cannot be removed: " << problem << std::endl;
}

void discard_staging() {
    std::string ignored;
    close_written_files(ignored);
    staged.clear();
    if (staging_open) remove_tree(staging_folder);
    staging_open = false;
}
