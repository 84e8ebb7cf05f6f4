#include "generator/output_writer.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "generator/commit_record.h"
#include "platform/file_system.h"

// A target read ahead: untouched, being read, read, or taken by the run
// before it was read (then it is not read ahead).
enum target_state : int { untouched, reading, read_whole, taken };

struct target_read {
    std::atomic<int> state{untouched};
    entry_bytes entry;  // whole when a regular file of at most max_read_ahead bytes
};

struct targets_ahead {
    std::vector<std::string> names;
    std::vector<target_read> targets;
    std::atomic<bool> stop{false};
    std::thread thread;
};

namespace {

const char* const description_name = "cursors.gaf.txt";

// Larger than any frame: a target larger than this cannot hold one.
constexpr std::size_t max_read_ahead = 1 << 20;

void read_ahead(targets_ahead& ahead) {
    for (std::size_t i = 0; i < ahead.names.size() && !ahead.stop.load(); ++i) {
        target_read& target = ahead.targets[i];
        int expected = untouched;
        if (!target.state.compare_exchange_strong(expected, reading)) continue;
        target.entry = read_regular_entry(ahead.names[i], max_read_ahead);
        target.state.store(read_whole, std::memory_order_release);
    }
}

bool same_bytes(const std::vector<unsigned char>& bytes, const void* data, std::size_t size) {
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// Whether name's target holds these bytes, from what was read ahead when it
// is the name that comes next, with its stamp.
entry_match target_holds(staging& files, const std::string& name, const void* data, std::size_t size) {
    targets_ahead* ahead = files.ahead.get();
    if (!ahead || files.next_ahead >= ahead->names.size() || ahead->names[files.next_ahead] != name ||
        size > max_read_ahead)
        return regular_file_holds(name, data, size);
    target_read& target = ahead->targets[files.next_ahead++];
    int expected = untouched;
    if (target.state.compare_exchange_strong(expected, taken)) return regular_file_holds(name, data, size);
    while (target.state.load(std::memory_order_acquire) != read_whole) std::this_thread::yield();
    const entry_match match{target.entry.whole && same_bytes(target.entry.bytes, data, size), target.entry.stamp};
    std::vector<unsigned char>().swap(target.entry.bytes);
    return match;
}

std::string staged_path(const std::string& name) { return std::string(staging_folder) + "/" + name; }

// The problem a target's fault is reported with, as when files were written
// in place: frames "cannot be saved", the description "cannot be created".
std::string target_fault(const std::string& name) {
    return name == description_name ? "cannot be created: " : "cannot be saved: ";
}

// Every staged file closed without error, or the problem of the first.
file_problem close_staged_files() {
    const file_problem closed = close_written_files();
    if (!failed(closed)) return {};
    const std::string name = closed.file.substr(std::strlen(staging_folder) + 1);
    return {name, (name == description_name ? "cannot be written: " : "cannot be saved: ") + closed.problem};
}

// The staging folder is made for the first file that has to be staged, for
// the user alone. A folder that takes no new files: the description is the
// first file a run in it cannot create. One that is there already was made
// by someone else since the run cleared it: it is not written into.
file_problem make_staging_folder(staging& files) {
    const std::string problem = make_private_folder(staging_folder);
    if (!problem.empty() && entry_exists(staging_folder))
        return {staging_folder, "found where this run makes its staging folder (" + problem +
                                    "): nothing is written into it; look into it and remove it to go on"};
    if (!problem.empty()) return {description_name, "cannot be created: " + problem};
    files.open = true;
    return {};
}

// A target that already holds these bytes is left as it is, its times,
// permissions and links with it.
file_problem stage(staging& files, const std::string& name, const void* data, std::size_t size,
                  const std::string& fault) {
    entry_stamp& stamp = files.stamps[name];
    const entry_match target = target_holds(files, name, data, size);
    stamp = target.stamp;
    if (target.holds) return {};
    if (!files.open) {
        const file_problem unmade = make_staging_folder(files);
        if (failed(unmade)) return unmade;
    }
    const file_written written = write_new_file(staged_path(name), data, size);
    stamp = written.stamp;
    if (!written.problem.empty()) return {name, fault + written.problem};
    files.staged.push_back(name);
    return {};
}

std::string look_into() {
    return "look into " + working_folder() + "/" + staging_folder + " and remove it to go on";
}

// An earlier run that stopped during its moves left their record: its set
// is made whole before anything else, or the record is refused.
file_problem finish_earlier_commit(earlier_commit& done) {
    const recorded_commit record = read_commit_record(staging_folder);
    if (!record.found) return {};
    if (failed(record.refused))
        return {record.refused.file, record.refused.problem + ": not a commit this user's runs of cursors left, so "
                                                              "nothing was moved; " + look_into()};
    const finished_commit finished = finish_commit(staging_folder, record.plan);
    const std::string& problem = finished.problem.problem;
    if (finished.undone && failed(finished.problem))
        return {finished.problem.file, "cannot be moved into place: " + problem +
                                           " (finishing the moves of an earlier run; its earlier files are put back, so "
                                           "the folder holds the earlier set, whole)"};
    if (failed(finished.problem))
        return {finished.problem.file, "cannot be moved into place: " + problem +
                                           " (finishing the moves of an earlier run): mend that and run cursors there "
                                           "again to finish them"};
    if (record.plan.state != commit_state::done)
        done = finished.undone ? earlier_commit::put_back : earlier_commit::finished;
    return {};
}

// What is at the staging folder's place when the run starts: nothing, a
// leftover of the user's own (cleared), a link (removed, never followed),
// or the record of an unfinished commit (finished first). Anything else is
// left as it is, and the run stops.
file_problem clear_staging_folder(earlier_commit& done) {
    if (is_link(staging_folder)) {
        const std::string problem = remove_file(staging_folder);
        return problem.empty() ? file_problem{} : file_problem{staging_folder, "cannot be removed: " + problem};
    }
    if (!entry_exists(staging_folder)) return {};
    const file_problem unfinished = finish_earlier_commit(done);
    if (failed(unfinished)) return unfinished;
    if (const std::string found = private_folder_problem(staging_folder); !found.empty())
        return {staging_folder, found + ", not one this user's runs of cursors made, so nothing in it is used or "
                                        "removed; " + look_into()};
    const std::string leftover = remove_tree(staging_folder);
    if (!leftover.empty()) return {staging_folder, "cannot be removed: " + leftover};
    return {};
}

}  // namespace

locked_folder lock_output_folder(const std::function<bool()>& stopped, int wait_ms) {
    locked_folder locked;
    locked.lock = lock_folder_for_writing(".", wait_ms, stopped);
    locked.stopped = locked.lock.stopped;
    if (locked.stopped) return locked;
    if (locked.lock.held_by == folder_lock::writer)
        return {{working_folder(), "another run of cursors is writing into this folder"}, earlier_commit::none, false, "",
                locked.lock};
    if (locked.lock.held_by == folder_lock::reader)
        return {{working_folder(), "cursors-sheet is still reading this folder after " + seconds_text(wait_ms) +
                                       "; try again when it is done"},
                earlier_commit::none,
                false,
                "",
                locked.lock};
    if (!locked.lock.no_locks.empty())
        locked.notice = working_folder() + ": this folder's file system keeps no locks (" + locked.lock.no_locks +
                        "): the run goes on, but cursors-sheet and other runs are not kept out meanwhile";
    else if (!locked.lock.problem.empty())
        return {{working_folder(), "cannot be locked: " + locked.lock.problem}, earlier_commit::none, false, "", locked.lock};
    locked.problem = clear_staging_folder(locked.earlier);
    return locked;
}

void targets_ahead_deleter::operator()(targets_ahead* ahead) const {
    ahead->stop.store(true);
    if (ahead->thread.joinable()) ahead->thread.join();
    delete ahead;
}

void wait_until_read_ahead(const staging& files, const std::string& name) {
    const targets_ahead* ahead = files.ahead.get();
    if (!ahead || !ahead->thread.joinable()) return;
    for (std::size_t i = files.next_ahead; i < ahead->names.size(); ++i) {
        if (ahead->names[i] != name) continue;
        const target_read& target = ahead->targets[i];
        for (int state = target.state.load(std::memory_order_acquire); state == untouched || state == reading;
             state = target.state.load(std::memory_order_acquire))
            std::this_thread::yield();
        return;
    }
}

void read_targets_ahead(staging& files, std::vector<std::string> names) {
    std::unique_ptr<targets_ahead, targets_ahead_deleter> ahead(new targets_ahead);
    ahead->targets = std::vector<target_read>(names.size());
    ahead->names = std::move(names);
    try {
        ahead->thread = std::thread(read_ahead, std::ref(*ahead));
    } catch (const std::system_error&) {
        return;
    }
    files.ahead = std::move(ahead);
    files.next_ahead = 0;
}

file_problem stage_frame(staging& files, const std::string& name, const std::vector<unsigned char>& bytes) {
    return stage(files, name, bytes.data(), bytes.size(), "cannot be saved: ");
}

file_problem stage_description(staging& files, const std::string& text) {
    return stage(files, description_name, text.data(), text.size(), "cannot be written: ");
}

bool stage_working_file(staging& files, const std::string& name, const std::string& text) {
    if (!files.open && failed(make_staging_folder(files))) return false;
    return write_new_file(staged_path(name), text.data(), text.size()).problem.empty();
}

bool place_working_file(const std::string& name) { return replace_file(staged_path(name), name).empty(); }

namespace {

// Puts the earlier files back after a move failed; where that cannot be
// done the staging folder keeps the rest of the set and its record, for the
// next run to finish.
file_problem undo_failed_move(staging& files, const file_problem& failure) {
    const std::string undone = undo_commit(staging_folder, files.plan);
    if (undone.empty()) return failure;
    files.keep = true;
    const bool back = files.plan.state == commit_state::back;
    return {failure.file, failure.problem + "; the earlier files cannot be put back (" + undone +
                              "), so the folder holds a mix of two sets: mend that and run cursors there again " +
                              (back ? "to put the rest back" : "to finish the new one")};
}

}  // namespace

file_problem commit_output(staging& files) {
    files.ahead.reset();
    const file_problem unclosed = close_staged_files();
    if (failed(unclosed)) return unclosed;
    // Every target already held its file: there is nothing to commit.
    if (files.staged.empty()) return {};
    for (const std::string& name : files.staged) {
        const std::string problem = replace_problem(name);
        if (!problem.empty()) return {name, target_fault(name) + problem};
    }
    const recorded_moves recorded = record_commit(staging_folder, files.staged, files.blue_rows);
    if (!recorded.problem.empty())
        return {std::string(staging_folder) + "/" + commit_record, "cannot be written: " + recorded.problem};
    files.plan = recorded.plan;
    for (const std::string& name : files.staged) {
        const std::string problem = replace_file(staged_path(name), name);
        if (!problem.empty()) return undo_failed_move(files, {name, "cannot be moved into place: " + problem});
    }
    // The set is whole: the record goes first (or says so), then the rest.
    close_commit(staging_folder, files.plan);
    files.staged.clear();
    files.open = false;
    return {};
}

file_problem remove_staging_folder(held_files& held) {
    // The record of the moves is the run's own small file: freed at once, it
    // leaves only the earlier files, if any, to be held.
    remove_file(staged_path(commit_record));
    const std::string problem = remove_tree_holding(staging_folder, held);
    if (!problem.empty()) return {staging_folder, "cannot be removed: " + problem};
    return {};
}

void discard_staging(staging& files) {
    files.ahead.reset();
    close_written_files();
    files.staged.clear();
    if (files.open && !files.keep) remove_tree(staging_folder);
    files.open = false;
}
