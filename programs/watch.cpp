#include "programs/watch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "command_line/exit_status.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/read_file.h"
#include "page/content_hash.h"
#include "page/live_server.h"
#include "platform/file_system.h"
#include "platform/folder_watch.h"
#include "platform/memory_hint.h"
#include "platform/open_browser.h"
#include "platform/path_text.h"
#include "platform/stop_signals.h"
#include "sheet/finished_set.h"

namespace {

namespace fs = std::filesystem;

// A save the system says is complete (a file closed after writing, or
// renamed into place) is drawn once no other change has come for settle_ms,
// so that a batch of renames gives one run. Writes the system tells no more
// of (a file made or written on Windows, a poll that saw a change) wait for
// quiet_ms without another, and so do saves of other files than the last
// run's that follow its start within burst_ms (a batch export, saving one
// sprite after the other); a file still open for writing is waited for until it is closed,
// or until open_write_ms have passed without a word. During a stream of
// saves a run starts at least every most_ms.
constexpr int settle_ms = 3;
constexpr int quiet_ms = 30;
constexpr int burst_ms = 100;
constexpr int open_write_ms = 2000;
constexpr int most_ms = 250;
constexpr int poll_ms = 250;
// How often the loop looks whether another run still holds the folder.
constexpr int busy_ms = 20;
// How often a stop is looked for while nothing happens.
constexpr int idle_ms = 100;
constexpr long long largest_file = 1LL << 28;

// The folders holding the targets of sources that are links take the
// numbers from first_link_id on.
enum watched_id : int { set_folder_id, images_folder_id, first_link_id };

using clock_type = std::chrono::steady_clock;

// The names a run reads: each source as images/NAME.tga or .png, and the
// static cursors' images in the set folder.
struct source_names_read {
    std::vector<std::string> images;
    std::vector<std::string> in_folder;
};

source_names_read names_read() {
    source_names_read names;
    for (const char* name : source_names) {
        names.images.push_back(std::string(name) + ".tga");
        names.images.push_back(std::string(name) + ".png");
    }
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed)
            if (std::find(names.in_folder.begin(), names.in_folder.end(), frame.filename) == names.in_folder.end())
                names.in_folder.push_back(frame.filename);
    return names;
}

// Names alike but for the case of ASCII letters: Windows opens either.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool one_of(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& known : names)
        if (same_name(known, name)) return true;
    return false;
}

// The path of each name read, images/ first, as the watch reports them.
std::vector<std::string> paths_read(const source_names_read& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names.images) paths.push_back("images/" + name);
    for (const std::string& name : names.in_folder) paths.push_back(name);
    return paths;
}

std::vector<file_look> look_at_sources(const std::vector<std::string>& paths) {
    std::vector<file_look> looks;
    for (const std::string& path : paths) looks.push_back(look_at_file(path));
    return looks;
}

// Each cursor of the set on disk with one number for its description
// entry and the bytes of its frames, in description order.
using set_fingerprint = std::vector<std::pair<std::string, std::uint64_t>>;

std::uint64_t mix(std::uint64_t hash, const void* data, std::size_t size) {
    return content_hash(hash, std::string_view(static_cast<const char*>(data), size));
}

// The frames whose bytes are given are not read again.
std::uint64_t gadget_fingerprint(const gaf_gadget& gadget, const frame_file_bytes& given) {
    std::uint64_t hash = content_hash_start;
    for (const gaf_frame& frame : gadget.frames) {
        const std::string entry =
            std::to_string(frame.x_pos) + " " + std::to_string(frame.y_pos) + " " + frame.filename + "\n";
        hash = mix(hash, entry.data(), entry.size());
        const auto kept = given.find(frame.filename);
        if (kept != given.end())
            hash = mix(hash, kept->second->data(), kept->second->size());
        else if (const whole_file read = read_regular_file(frame.filename, largest_file, "too large");
                 read.problem.empty())
            hash = mix(hash, read.bytes.data(), read.bytes.size());
    }
    return hash;
}

set_fingerprint fingerprint_of(const gaf_file& file, const frame_file_bytes& given) {
    set_fingerprint cursors;
    for (const gaf_gadget& gadget : file.gadgets) cursors.emplace_back(gadget.name, gadget_fingerprint(gadget, given));
    return cursors;
}

// Read as cursors-sheet reads the set; empty when it cannot be read whole,
// or another run is writing it (the first run waits for that one).
set_fingerprint fingerprint_of_set() {
    finished_set set = read_finished_set(".", nullptr, 0);
    const set_fingerprint cursors = failed(set.problem) ? set_fingerprint{} : fingerprint_of(set.file, {});
    release_folder_lock(set.lock);
    return cursors;
}

std::vector<std::string> changed_cursors(const set_fingerprint& before, const set_fingerprint& after) {
    std::vector<std::string> changed;
    for (const auto& cursor : after)
        if (std::find(before.begin(), before.end(), cursor) == before.end()) changed.push_back(cursor.first);
    return changed;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string clock_time() {
    const std::time_t now = std::time(nullptr);
    char text[16] = "";
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

void say(const watch_options& options, const std::string& line) {
    if (!options.run.quiet) std::cout << clock_time() << " " << line << std::endl;
}

bool images_folder_there() {
    std::error_code error;
    return fs::is_directory("images", error);
}

// The changes seen since the last run started: the latest kind of change
// of each name read, as its path ("images/NAME.EXT", or the static image's
// name in the set folder).
struct pending_changes {
    std::vector<std::pair<std::string, change_kind>> paths;
    bool lost = false;         // the system dropped some: anything may have changed
    bool folder_back = false;  // the set folder or images/ came back
    clock_type::time_point first{};
    clock_type::time_point last{};
    bool any() const { return !paths.empty() || lost || folder_back; }
};

void note_time(pending_changes& pending) {
    const auto now = clock_type::now();
    if (!pending.any()) pending.first = now;
    pending.last = now;
}

void note_change(pending_changes& pending, const std::string& path, change_kind kind) {
    note_time(pending);
    for (auto& [known, latest] : pending.paths)
        if (known == path) {
            latest = kind;
            return;
        }
    pending.paths.emplace_back(path, kind);
}

// A folder outside the set holding the targets of sources that are links:
// each target's name there with the source's path.
struct link_folder {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> targets;
};

// What the loop knows between runs.
struct watch_state {
    source_names_read names = names_read();
    std::vector<std::string> paths = paths_read(names);
    std::string folder = working_folder();  // the set folder's full path
    folder_watch_ptr watch = make_folder_watch();
    bool polling = false;
    bool folder_there = true;
    bool images_there = true;
    pending_changes pending;
    std::vector<link_folder> link_folders;  // watched under first_link_id on
    std::vector<std::string> links_told;    // sources whose targets are read but not watched, told once
    std::vector<file_look> looks;           // of paths, as they were when the last run started (polling)
    set_fingerprint set;                    // the set on disk after the last good run
    committed_set committed;                // that set, as the last good run kept it
    entry_stamp committed_record;           // the record of the last commit that run left
    bool problems_shown = false;            // on the live page
    std::future<void> freeing;              // of the files the last run replaced, meanwhile
    bool memory_returned = true;            // since the last run
    pending_changes last_run;               // what the last run started on; its start in `last`
    std::shared_ptr<browser_opening> opening;  // of the live page, with --open
    std::string address;                       // the live page's
    live_server* page = nullptr;               // told the notices too
    std::vector<live_notice> notices;          // of the set on show
};

// A line of the waiting, in the terminal and as the live page's notice.
void say_waiting(const watch_state& state, const watch_options& options, const std::string& line) {
    say(options, line);
    if (state.page && !options.run.quiet) publish_notices(*state.page, {{"waiting", "", {}, {}, line}});
}

// The notices of a run, as the live page shows them.
std::vector<live_notice> page_notices(const std::vector<run_notice>& notices) {
    std::vector<live_notice> page;
    for (const run_notice& notice : notices)
        page.push_back({notice.kind, notice.source, notice.cursors, notice.frames, notice.text});
    return page;
}

// The files a run replaced are freed on a second thread while the loop
// waits for the next change (here where no thread can be started).
void free_meanwhile(watch_state& state, held_files replaced) {
    if (replaced.handles.empty()) return;
    try {
        state.freeing = std::async(std::launch::async, [held = std::move(replaced)]() mutable { close_held_files(held); });
    } catch (const std::system_error&) {
        // The files went with the task that was not started: freed here.
    }
}

// Watches the set folder and images/ where the system can tell; else, or
// when it cannot, the loop polls from then on.
void watch_folders(watch_state& state) {
    if (state.polling) return;
    state.polling = !watch_folder(*state.watch, set_folder_id, ".").empty() ||
                    (images_folder_there() && !watch_folder(*state.watch, images_folder_id, "images").empty());
}

void unwatch_folders(watch_state& state) {
    unwatch_folder(*state.watch, set_folder_id);
    unwatch_folder(*state.watch, images_folder_id);
}

bool same_folder(const fs::path& a, const char* b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// The sources that are symbolic links to files in other folders: those
// folders are watched too, each for the targets' names. One that cannot be
// is told once. A poll follows the links itself.
void watch_link_targets(watch_state& state, const watch_options& options) {
    if (state.polling) return;
    std::vector<link_folder> folders;
    for (const std::string& path : state.paths) {
        std::error_code error;
        const fs::path at = path_of(path);
        if (!fs::is_symlink(at, error)) continue;
        const fs::path target = fs::canonical(at, error);
        if (error) continue;  // a dangling link: the run says so
        const fs::path folder = target.parent_path();
        if (same_folder(folder, ".") || same_folder(folder, "images")) continue;
        const std::string folder_text = text_of(folder);
        auto known = std::find_if(folders.begin(), folders.end(),
                                  [&](const link_folder& f) { return f.folder == folder_text; });
        if (known == folders.end()) known = folders.insert(folders.end(), {folder_text, {}});
        known->targets.emplace_back(text_of(target.filename()), path);
    }
    for (std::size_t i = 0; i < state.link_folders.size(); ++i)
        unwatch_folder(*state.watch, first_link_id + static_cast<int>(i));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string problem = watch_folder(*state.watch, first_link_id + static_cast<int>(i), folders[i].folder);
        if (problem.empty()) continue;
        for (const auto& [target, path] : folders[i].targets) {
            if (std::find(state.links_told.begin(), state.links_told.end(), path) != state.links_told.end()) continue;
            state.links_told.push_back(path);
            if (!options.run.quiet)
                report_problem("cursors", path,
                               "a link into " + folders[i].folder + ", which cannot be watched (" + problem +
                                   "): an edit there is read on the next change here");
        }
    }
    state.link_folders = std::move(folders);
}

// Whether the set folder is still at its path. A folder moved back, or
// another made there, is entered and watched again; true then.
bool folder_comes_back(watch_state& state, const watch_options& options) {
    std::error_code error;
    const fs::path path = path_of(state.folder);
    if (state.folder_there) {
        if (fs::equivalent(path, ".", error) && !error) return false;
        say_waiting(state, options, state.folder + " is missing; watching for it");
        unwatch_folders(state);
        state.folder_there = false;
        return false;
    }
    if (!fs::is_directory(path, error)) return false;
    fs::current_path(path, error);
    if (error) return false;
    state.folder_there = true;
    state.images_there = images_folder_there();
    watch_folders(state);
    return true;
}

// The same for images/; true when it came back.
bool images_come_back(watch_state& state, const watch_options& options, bool replaced) {
    const bool there = images_folder_there();
    if (there && (replaced || !state.images_there) && !state.polling) {
        unwatch_folder(*state.watch, images_folder_id);
        state.polling = !watch_folder(*state.watch, images_folder_id, "images").empty();
    }
    if (there == state.images_there) return there && replaced;
    state.images_there = there;
    if (!there) say_waiting(state, options, "images/ is missing; watching for it");
    return there;
}

// Notes each change of a name read in what the system reported; true when
// images/ itself went or came.
bool note_changes(const folder_changes& changes, watch_state& state) {
    bool replaced = false;
    for (const folder_change& change : changes.changes) {
        if (change.id == set_folder_id && same_name(change.name, "images")) replaced = true;
        if (change.id == images_folder_id && change.name.empty()) replaced = true;
        if (change.name.empty()) continue;
        if (change.id == images_folder_id && one_of(state.names.images, change.name))
            note_change(state.pending, "images/" + change.name, change.kind);
        if (change.id == set_folder_id && one_of(state.names.in_folder, change.name))
            note_change(state.pending, change.name, change.kind);
        const std::size_t link = static_cast<std::size_t>(change.id - first_link_id);
        if (change.id >= first_link_id && link < state.link_folders.size())
            for (const auto& [target, path] : state.link_folders[link].targets)
                if (same_name(target, change.name)) note_change(state.pending, path, change.kind);
    }
    if (changes.lost) {
        note_time(state.pending);
        state.pending.lost = true;
    }
    return replaced;
}

// A poll: every name read whose file is not as it was is noted, as a write
// that may go on.
void poll_sources(watch_state& state) {
    const std::vector<file_look> now = look_at_sources(state.paths);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (i >= state.looks.size() || now[i] != state.looks[i])
            note_change(state.pending, state.paths[i], now[i].there ? change_kind::under_way : change_kind::removed);
    state.looks = now;
}

// With --open: an opener that failed is told once, with the address to
// open by hand.
void tell_opening(watch_state& state, const watch_options& options) {
    if (!state.opening) return;
    const opening_state opening = opening_ended(*state.opening);
    if (!opening.ended) return;
    state.opening.reset();
    if (!opening.problem.empty() && !options.run.quiet)
        report_problem("cursors", "",
                       "the live page is not opened in a browser: " + opening.problem + "; open " + state.address +
                           " by hand");
}

// Waits up to wait_ms and notes what changed meanwhile; a folder of the
// sources that came back counts as a change of everything.
void look_for_changes(watch_state& state, const watch_options& options, int wait_ms) {
    bool replaced = false;
    if (state.polling)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    else
        replaced = note_changes(wait_for_changes(*state.watch, wait_ms), state);
    tell_opening(state, options);
    if (state.polling) poll_sources(state);
    const bool back = folder_comes_back(state, options);
    if (back || (state.folder_there && images_come_back(state, options, replaced))) {
        note_time(state.pending);
        state.pending.folder_back = true;
    }
}

// Once the loop has been idle a while after a run: what the run and the
// page's last set no longer need goes back to the system, so that a watch
// that runs for hours stays the size of one run.
void return_memory_once(watch_state& state) {
    if (state.memory_returned) return;
    if (state.freeing.valid()) state.freeing.get();
    return_free_memory();
    state.memory_returned = true;
}

// When the changes noted may be drawn, by what the system told of their
// writes.
clock_type::time_point run_time(const pending_changes& pending, const pending_changes& last_run) {
    bool open = false;
    bool under_way = pending.lost || pending.folder_back;
    const bool soon = pending.first - last_run.last < std::chrono::milliseconds(burst_ms);
    for (const auto& [path, kind] : pending.paths) {
        open |= kind == change_kind::open;
        under_way |= kind == change_kind::under_way;
        under_way |= soon && std::none_of(last_run.paths.begin(), last_run.paths.end(),
                                          [&](const auto& ran) { return ran.first == path; });
    }
    if (open) return pending.last + std::chrono::milliseconds(open_write_ms);
    return std::min(pending.last + std::chrono::milliseconds(under_way ? quiet_ms : settle_ms),
                    pending.first + std::chrono::milliseconds(most_ms));
}

bool ends_with(const std::string& path, const char* extension) {
    return path.size() > 4 && same_name(path.substr(path.size() - 4), extension);
}

// A source's other file: images/NAME.png for images/NAME.tga and back.
std::string other_kind(const std::string& path) {
    if (path.rfind("images/", 0) != 0) return "";
    if (ends_with(path, ".tga")) return path.substr(0, path.size() - 4) + ".png";
    if (ends_with(path, ".png")) return path.substr(0, path.size() - 4) + ".tga";
    return "";
}

// Whether the changes noted start a run: only a change of a file read that
// is there now (the other kind of a source removed, .tga or .png, counts as
// changed), or of a whole folder. A removal alone starts none, so that a
// folder being emptied is never written into.
bool worth_a_run(const pending_changes& pending) {
    if (pending.lost || pending.folder_back) return true;
    for (const auto& [path, kind] : pending.paths) {
        if (kind != change_kind::removed && entry_exists(path)) return true;
        const std::string other = other_kind(path);
        if (kind == change_kind::removed && !other.empty() && entry_exists(other)) return true;
    }
    return false;
}

// "images/red.tga, cursornormal0.tga, images/blue.tga and 5 more"
std::string some_of(const pending_changes& pending) {
    constexpr std::size_t shown = 3;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pending.paths.size() && i < shown; ++i) names.push_back(pending.paths[i].first);
    std::string text = joined(names);
    if (pending.paths.size() > shown) text += " and " + std::to_string(pending.paths.size() - shown) + " more";
    return text;
}

int milliseconds_until(clock_type::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - clock_type::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 1, idle_ms));
}

// Waits for a change of the sources worth a run and until it may be drawn,
// with the folder and images/ there. False when a stop came first.
bool wait_for_sources(watch_state& state, const watch_options& options) {
    for (;;) {
        if (stop_signal()) return false;
        if (!state.pending.any()) {
            look_for_changes(state, options, state.polling ? poll_ms : idle_ms);
            if (!state.pending.any()) return_memory_once(state);
        } else if (clock_type::now() < run_time(state.pending, state.last_run) || !state.folder_there ||
                   !state.images_there) {
            look_for_changes(state, options, milliseconds_until(run_time(state.pending, state.last_run)));
        } else if (worth_a_run(state.pending)) {
            return true;
        } else {
            say(options, "removed: " + some_of(state.pending) + "; a removal is not redrawn");
            state.pending = {};
        }
    }
}

bool another_run_writing() {
    folder_lock lock = lock_folder_for_writing(".", 0);
    const bool writing = lock.held_by == folder_lock::writer;
    release_folder_lock(lock);
    return writing;
}

// Another run of cursors holds the folder: waits until it lets go, noting
// the changes meanwhile. False when a stop came first.
bool wait_for_free_folder(watch_state& state, const watch_options& options) {
    say_waiting(state, options, "another run of cursors is writing into this folder; waiting for it to finish");
    for (;;) {
        if (stop_signal()) return false;
        if (state.folder_there && !another_run_writing()) return true;
        look_for_changes(state, options, busy_ms);
    }
}

std::string problem_count(const run_outcome& outcome) {
    const std::size_t n = outcome.problem_lines.size();
    return std::to_string(n) + (n == 1 ? " problem" : " problems");
}

enum class run_end { done, folder_busy, stopped };

// One run, as a plain one runs; the terminal and the live page are told
// how it went.
run_end run_and_tell(watch_state& state, live_server& server, const watch_options& options, bool first) {
    run_options run = options.run;
    run.watching = true;
    run.again = !first;
    run.keep_set = true;
    run.earlier = &state.committed;
    run.earlier_record = state.committed_record;
    if (state.freeing.valid()) state.freeing.get();
    state.last_run = std::move(state.pending);
    state.last_run.last = clock_type::now();
    state.pending = {};
    watch_link_targets(state, options);
    if (state.polling) state.looks = look_at_sources(state.paths);
    const auto started = clock_type::now();
    run_outcome outcome = run_cursors_with_outcome(run);
    if (outcome.stopped) return run_end::stopped;
    if (outcome.folder_busy) return run_end::folder_busy;
    // A set that is not redrawn keeps the notices of the one on show.
    if (outcome.status == exit_done) state.notices = page_notices(outcome.notices);
    publish_notices(server, state.notices);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - started);
    const std::string watching = first ? "; watching the sources (Ctrl-C ends)" : "";
    if (outcome.status != exit_done) {
        publish_problems(server, outcome.problem_lines);
        state.problems_shown = true;
        say(options, std::string(first ? "not drawn: " : "not redrawn: ") + problem_count(outcome) +
                         ", the set on disk is kept" + watching);
        return run_end::done;
    }
    // The page first: what changed is only for the line below.
    publish_set(server, ".", &outcome.set);
    state.committed = outcome.set;
    state.committed_record = outcome.record;
    if (state.problems_shown) publish_problems(server, {});
    state.problems_shown = false;
    const set_fingerprint written = fingerprint_of(outcome.set.description, outcome.set.frames);
    const std::vector<std::string> changed = changed_cursors(state.set, written);
    state.set = written;
    free_meanwhile(state, std::move(outcome.to_free));
    const std::string ms = std::to_string(took.count()) + " ms";
    if (first)
        say(options, "drawn in " + ms + watching);
    else if (changed.empty())
        say(options, "nothing changed");
    else
        say(options, "redrawn in " + ms + ": " + joined(changed));
    state.memory_returned = false;
    return run_end::done;
}

}  // namespace

int watch_cursors(const watch_options& options) {
    share_one_memory_pool();
    const bool port_given = options.port != 0;
    started_live_server live = start_live_server(port_given ? options.port : live_page_port, port_given);
    if (!live.problem.empty() || !live.server) {
        report_problem("cursors", "",
                       "the live page cannot be served on port " +
                           std::to_string(port_given ? options.port : live_page_port) + ": " + live.problem);
        return exit_problem;
    }
    watch_state state;
    state.address = "http://127.0.0.1:" + std::to_string(live.port) + "/";
    std::cout << "Live page: " << state.address << std::endl;
    if (options.open) {
        state.opening = open_in_browser(state.address);
        tell_opening(state, options);
    }
    state.polling = options.poll || folder_is_remote(".");
    state.set = fingerprint_of_set();
    state.images_there = images_folder_there();
    watch_folders(state);
    state.page = live.server.get();
    bool first = true;
    for (;;) {
        const run_end end = run_and_tell(state, *live.server, options, first);
        if (end == run_end::stopped) break;
        if (end == run_end::folder_busy) {
            if (!wait_for_free_folder(state, options)) break;
            continue;
        }
        if (first && !state.images_there) say_waiting(state, options, "images/ is missing; watching for it");
        first = false;
        if (!wait_for_sources(state, options)) break;
    }
    stop_live_server(*live.server);
    return exit_done;
}
