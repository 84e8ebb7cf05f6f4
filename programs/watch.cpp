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

namespace {

namespace fs = std::filesystem;

// Editors save in steps: a run starts once the sources have been still this long.
constexpr int quiet_ms = 30;
constexpr int poll_ms = 250;
// How often a stop is looked for while nothing happens.
constexpr int idle_ms = 100;
// How long the loop waits for a run of cursors to finish before it reads the set.
constexpr int writer_wait_ms = 5000;
constexpr long long largest_file = 1LL << 28;

enum watched_id : int { set_folder_id, images_folder_id };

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

// A source as polling sees it.
struct source_look {
    bool there = false;
    std::uintmax_t size = 0;
    fs::file_time_type time{};
    bool operator==(const source_look& other) const {
        return there == other.there && size == other.size && time == other.time;
    }
};

source_look look_at(const std::string& path) {
    std::error_code error;
    source_look look;
    const fs::path at = path_of(path);
    look.size = fs::file_size(at, error);
    if (error) return {};
    look.time = fs::last_write_time(at, error);
    look.there = !error;
    return look;
}

std::vector<source_look> look_at_sources(const source_names_read& names) {
    std::vector<source_look> looks;
    for (const std::string& name : names.images) looks.push_back(look_at("images/" + name));
    for (const std::string& name : names.in_folder) looks.push_back(look_at(name));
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
    std::vector<unsigned char> bytes;
    for (const gaf_frame& frame : gadget.frames) {
        const std::string entry =
            std::to_string(frame.x_pos) + " " + std::to_string(frame.y_pos) + " " + frame.filename + "\n";
        hash = mix(hash, entry.data(), entry.size());
        const auto kept = given.find(frame.filename);
        if (kept != given.end())
            hash = mix(hash, kept->second->data(), kept->second->size());
        else if (read_regular_file(frame.filename, largest_file, "too large", bytes).empty())
            hash = mix(hash, bytes.data(), bytes.size());
    }
    return hash;
}

set_fingerprint fingerprint_of(const gaf_file& file, const frame_file_bytes& given) {
    set_fingerprint cursors;
    for (const gaf_gadget& gadget : file.gadgets) cursors.emplace_back(gadget.name, gadget_fingerprint(gadget, given));
    return cursors;
}

// Read under the folder's shared lock, as cursors-sheet reads it; empty
// when there is no whole description.
set_fingerprint fingerprint_of_set() {
    folder_lock lock = lock_folder_for_reading(".", writer_wait_ms);
    set_fingerprint cursors;
    std::vector<unsigned char> bytes;
    gaf_file file;
    gaf_error error;
    if (read_regular_file("cursors.gaf.txt", largest_file, "too large", bytes).empty() &&
        read_gaf(std::string(bytes.begin(), bytes.end()), file, error))
        cursors = fingerprint_of(file, {});
    release_folder_lock(lock);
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

// What the loop knows between runs.
struct watch_state {
    source_names_read names = names_read();
    std::string folder = working_folder();  // the set folder's full path
    folder_watch_ptr watch = make_folder_watch();
    bool polling = false;
    bool folder_there = true;
    bool images_there = true;
    std::vector<source_look> sources;  // as they were when the last run started
    set_fingerprint set;               // the set on disk after the last good run
    committed_set committed;           // that set, as the last good run kept it
    entry_stamp committed_record;      // the record of the last commit that run left
    bool problems_shown = false;       // on the live page
    std::future<void> freeing;         // of the files the last run replaced, meanwhile
    bool memory_returned = true;       // since the last run
    live_server* page = nullptr;       // told the notices too
    std::vector<live_notice> notices;  // of the set on show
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

// Whether a source changed in what the system reported; replaced tells
// that images/ itself went or came.
bool sources_in(const folder_changes& changes, const watch_state& state, bool& replaced) {
    bool changed = false;
    for (const folder_change& change : changes.changes) {
        if (change.id == set_folder_id && same_name(change.name, "images")) replaced = true;
        if (change.id == images_folder_id && change.name.empty()) replaced = true;
        changed |= one_of(change.id == images_folder_id ? state.names.images : state.names.in_folder, change.name);
    }
    return changed;
}

// Waits up to wait_ms; true when a source changed meanwhile, or a folder
// holding them came back.
bool look_for_changes(watch_state& state, const watch_options& options, int wait_ms) {
    bool changed = false;
    bool replaced = false;
    if (state.polling) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    } else {
        const folder_changes changes = wait_for_changes(*state.watch, wait_ms);
        changed = sources_in(changes, state, replaced) || changes.lost;
    }
    if (state.polling) {
        const std::vector<source_look> now = look_at_sources(state.names);
        changed = now != state.sources;
        state.sources = now;
    }
    if (folder_comes_back(state, options)) return true;
    if (!state.folder_there) return false;
    return images_come_back(state, options, replaced) || changed;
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

// Waits for a change of the sources and then for quiet_ms without another,
// with the folder and images/ there. False when a stop came first.
bool wait_for_sources(watch_state& state, const watch_options& options) {
    bool changed = false;
    for (;;) {
        if (stop_signal()) return false;
        const int wait_ms = changed ? quiet_ms : state.polling ? poll_ms : idle_ms;
        if (look_for_changes(state, options, wait_ms))
            changed = true;
        else if (changed && state.folder_there && state.images_there)
            return true;
        else if (!changed)
            return_memory_once(state);
    }
}

std::string problem_count(const run_outcome& outcome) {
    const std::size_t n = outcome.problem_lines.size();
    return std::to_string(n) + (n == 1 ? " problem" : " problems");
}

// One run, as a plain one runs; the terminal and the live page are told
// how it went.
void run_and_tell(watch_state& state, live_server& server, const watch_options& options, bool first) {
    run_options run = options.run;
    run.watching = true;
    run.again = !first;
    run.keep_set = true;
    run.earlier = &state.committed;
    run.earlier_record = state.committed_record;
    if (state.freeing.valid()) state.freeing.get();
    state.sources = look_at_sources(state.names);
    const auto started = std::chrono::steady_clock::now();
    run_outcome outcome = run_cursors_with_outcome(run);
    if (outcome.stopped) return;
    // A set that is not redrawn keeps the notices of the one on show.
    if (outcome.status == exit_done) state.notices = page_notices(outcome.notices);
    publish_notices(server, state.notices);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::string watching = first ? "; watching the sources (Ctrl-C ends)" : "";
    if (outcome.status != exit_done) {
        publish_problems(server, outcome.problem_lines);
        state.problems_shown = true;
        say(options, std::string(first ? "not drawn: " : "not redrawn: ") + problem_count(outcome) +
                         ", the set on disk is kept" + watching);
        return;
    }
    // The page first: what changed is only for the line below.
    publish_committed_set(server, ".", outcome.set);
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
    const std::string address = "http://127.0.0.1:" + std::to_string(live.port) + "/";
    std::cout << "Live page: " << address << std::endl;
    if (options.open) {
        const std::string problem = open_in_browser(address);
        if (!problem.empty() && !options.run.quiet)
            report_problem("cursors", "", "the live page is not opened in a browser: " + problem);
    }
    watch_state state;
    state.polling = options.poll || folder_is_remote(".");
    state.set = fingerprint_of_set();
    state.images_there = images_folder_there();
    watch_folders(state);
    state.page = live.server.get();
    run_and_tell(state, *live.server, options, true);
    if (!state.images_there) say_waiting(state, options, "images/ is missing; watching for it");
    while (wait_for_sources(state, options)) run_and_tell(state, *live.server, options, false);
    stop_live_server(*live.server);
    return exit_done;
}
