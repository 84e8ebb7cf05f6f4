#include "generator/run.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "command_line/exit_status.h"
#include "command_line/progress_line.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "generator/animations/animations.h"
#include "generator/frame_pipeline.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "generator/redraw.h"
#include "generator/source_image.h"
#include "generator/stale_frames.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/stop_signals.h"

namespace {

// Everything one run works with, from the first step to the last.
struct run_state {
    bool preview = false;
    BITMAP* canvas = nullptr;
    source_images sources;
    gaf_file description{"cursors.gaf", {}};
    run_notices notes;
    frame_buffers buffers;
    staging files;
    folder_lock lock;
    int frames = 0;   // of the animated cursors
    int written = 0;  // files staged to replace their targets
    int stopped_by = 0;  // the signal that asked the run to stop before its moves
    earlier_commit earlier = earlier_commit::none;  // what was done first of an earlier run's commit
    bool keep_set = false;
    std::future<std::vector<std::string>> folder_listed;  // for the notices, listed while the run draws
    frame_file_bytes kept;  // with keep_set
    std::unordered_map<std::size_t, std::vector<std::shared_ptr<const std::vector<unsigned char>>>> kept_by_hash;
    found_record last;  // the record of the folder's last commit
    redraw_plan plan;
    bool as_it_was = false;  // every source and output as recorded: nothing drawn, nothing written
    bool record_staged = false;  // the record of this commit, in the staging folder
    // The set an earlier run of this process kept, when the folder's record
    // is still the one that run left: the undrawn cursors' frames as they are.
    const committed_set* earlier_set = nullptr;
    progress_line progress;
    int to_draw = 0;  // frames of the cursors drawn
    int drawn = 0;
};

const char* const version = CURSORS_VERSION;

// Keeps a frame file's bytes, one buffer for files alike; held, when
// given, is a buffer of those bytes already made.
void keep_frame(run_state& run, const std::string& name, const std::vector<unsigned char>& bytes,
                std::shared_ptr<const std::vector<unsigned char>> held = nullptr) {
    const std::size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto& same_hash = run.kept_by_hash[hash];
    for (const auto& earlier : same_hash)
        if (*earlier == bytes) {
            run.kept[name] = earlier;
            return;
        }
    same_hash.push_back(held ? std::move(held) : std::make_shared<const std::vector<unsigned char>>(bytes));
    run.kept[name] = same_hash.back();
}

// A stop asked for from outside ends the run here, before its moves.
bool stop_asked(run_state& run) {
    run.stopped_by = stop_signal();
    return run.stopped_by != 0;
}

void print_notice(const run_notices& notes, const std::string& text) {
    if (!notes.quiet) std::cerr << "cursors: " << text << std::endl;
}

// The folder's names for the notices, listed on a second thread where one
// can be started.
void list_folder_ahead(run_state& run) {
    if (run.notes.quiet) return;
    try {
        run.folder_listed = std::async(std::launch::async, folder_names);
    } catch (const std::system_error&) {
        // Listed at the end instead.
    }
}

std::vector<std::string> listed_folder(run_state& run) {
    return run.folder_listed.valid() ? run.folder_listed.get() : folder_names();
}

// Opens the preview window when asked for and there is a display, else
// starts the library without one.
file_problem start_library(run_state& run, const run_options& options) {
    if (!options.no_preview && have_display() && allegro_init() == 0) {
        install_mouse();
        install_keyboard();
        set_color_depth(32);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) == 0) {
            run.preview = true;
            return {};
        }
        if (!options.again)
            print_notice(run.notes, std::string("cannot open the preview window (") + allegro_error + "), preview is off");
        return {};
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return {"graphics library", std::string("cannot start: ") + allegro_error};
    set_color_depth(32);
    if (!options.no_preview && !options.again) print_notice(run.notes, "no display, preview is off");
    return {};
}

// Copies the canvas to the preview window's top-left corner.
void show_frame(BITMAP* canvas) {
    clear_bitmap(screen);
    blit(canvas, screen, 0, 0, 0, 0, canvas->w, canvas->h);
}

int blue_rows(const run_state& run) { return run.sources.image[source_blue]->h; }

std::string frame_name(const set_cursor& cursor, int i) { return cursor.name + std::to_string(i) + ".tga"; }

// The frame files of the cursors drawn, in the order they are drawn.
std::vector<std::string> frame_names(int rows, const redraw_plan& plan) {
    std::vector<std::string> names;
    for (std::size_t c = 0; c < cursor_set().size(); ++c) {
        const set_cursor& cursor = cursor_set()[c];
        if (cursor.rule != drawing_rule::none && plan.draw[c])
            for (int i = 0; i < frame_count(cursor, rows); ++i) names.push_back(frame_name(cursor, i));
    }
    return names;
}

file_problem run_animated(run_state& run, int number, const set_cursor& cursor) {
    const drawing_function draw = drawing_function_of(cursor.rule);
    BITMAP* base = base_image(run.sources, cursor.base);
    const int frames = frame_count(cursor, blue_rows(run));
    run.frames += frames;
    run.description.gadgets.push_back({number, cursor.name, {}});
    for (int i = 0; i < frames && !stop_asked(run); ++i) {
        show_progress(run.progress, [&] {
            return std::string("drawing ") + cursor.name + ", " + std::to_string(run.drawn) + " of " +
                   std::to_string(run.to_draw) + " frames";
        });
        ++run.drawn;
        start_frame(run.canvas, base);
        draw(run.canvas, run.sources, i);
        if (run.preview) show_frame(run.canvas);
        const file_problem problem = output_frame(run.canvas, cursor.name, i, run.description.gadgets.back(),
                                                 run.notes, run.buffers, run.files);
        if (failed(problem)) return problem;
        if (run.keep_set) keep_frame(run, run.description.gadgets.back().frames.back().filename, run.buffers.bytes);
    }
    return {};
}

// A cursor not drawn again: its frames and their blocks as recorded, its
// files as they are.
void take_recorded(run_state& run, int number, const set_cursor& cursor, std::size_t index) {
    const std::vector<recorded_frame>& frames = run.last.record.cursors[index];
    run.frames += static_cast<int>(frames.size());
    gaf_gadget taken{number, cursor.name, {}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int n = static_cast<int>(i);
        taken.frames.push_back({n, frames[i].x_pos, frames[i].y_pos, frame_name(cursor, n)});
        const std::string& name = taken.frames.back().filename;
        if (frames[i].cut) note_cut_frame(run.notes, cursor.name, n);
        run.files.stamps[name] = frames[i].stamp;
        if (!run.keep_set) continue;
        const auto kept = run.earlier_set ? run.earlier_set->frames.find(name) : frame_file_bytes::const_iterator{};
        if (run.earlier_set && kept != run.earlier_set->frames.end())
            keep_frame(run, name, *kept->second, kept->second);
        else if (const entry_bytes entry = read_regular_entry(name, 1 << 20); entry.whole)
            keep_frame(run, name, entry.bytes);
    }
    run.description.gadgets.push_back(taken);
}

void run_static(run_state& run, int number, const set_cursor& cursor) {
    gaf_gadget written{number, cursor.name, {}};
    for (int i = 0; i < cursor.frames; ++i)
        written.frames.push_back({i, cursor.fixed[i].x_pos, cursor.fixed[i].y_pos, cursor.fixed[i].filename});
    run.description.gadgets.push_back(written);
}

// The record of the commit to be made: the sources read, and every frame's
// block and its file's stamp.
last_commit record_of_commit(const run_state& run) {
    last_commit record;
    const entry_stamp folder = stamp_of_entry(".");
    record.folder.device = folder.device;
    record.folder.id = folder.id;
    record.sources.assign(run.sources.digest, run.sources.digest + source_count);
    std::map<std::string, std::vector<bool>> cut;
    for (const auto& [name, frames] : run.notes.cut_frames)
        for (const int i : frames) {
            std::vector<bool>& of = cut[name];
            if (static_cast<std::size_t>(i) >= of.size()) of.resize(i + 1);
            of[i] = true;
        }
    for (const gaf_gadget& gadget : run.description.gadgets) {
        record.cursors.emplace_back();
        if (cursor_set()[record.cursors.size() - 1].rule == drawing_rule::none) continue;
        const std::vector<bool>& cut_of = cut[gadget.name];
        for (const gaf_frame& frame : gadget.frames) {
            const auto stamp = run.files.stamps.find(frame.filename);
            record.cursors.back().push_back(
                {frame.x_pos, frame.y_pos,
                 static_cast<std::size_t>(frame.number) < cut_of.size() && cut_of[frame.number],
                 stamp == run.files.stamps.end() ? entry_stamp{} : stamp->second});
        }
    }
    const auto description = run.files.stamps.find("cursors.gaf.txt");
    if (description != run.files.stamps.end()) record.description = description->second;
    return record;
}

// Every output file that changed is staged and moved into place at the
// end, the description last (output_writer.h); the description is collected
// in memory until then.
std::vector<file_problem> generate(run_state& run, const run_options& options) {
    const locked_folder locked = lock_output_folder([] { return stop_signal() != 0; });
    run.lock = locked.lock;
    run.earlier = locked.earlier;
    if (locked.stopped) {
        stop_asked(run);
        return {};
    }
    if (!locked.notice.empty()) print_notice(run.notes, locked.notice);
    if (locked.earlier == earlier_commit::finished)
        print_notice(run.notes, "an earlier run stopped while moving its files into place; its set is now whole");
    if (locked.earlier == earlier_commit::put_back)
        print_notice(run.notes, "an earlier run stopped while putting its earlier files back; they are all back, "
                                "its set whole");
    if (failed(locked.problem)) return {locked.problem};
    // A stop asked for while an earlier run's moves were finished.
    if (stop_asked(run)) return {};
    list_folder_ahead(run);
    file_problem problem = start_library(run, options);
    if (failed(problem)) return {problem};
    const std::vector<file_problem> bad_sources = load_source_images(run.sources, run.notes, [&run](int read) {
        show_progress(run.progress, [read] {
            return "reading the sources, " + std::to_string(read) + " of " + std::to_string(source_count);
        });
    });
    if (!bad_sources.empty()) return bad_sources;
    run.canvas = create_bitmap(128, 128);
    if (!run.canvas) return {{"canvas", "cannot create the 128 x 128 bitmap"}};
    run.files.blue_rows = blue_rows(run);
    // The window shows every frame.
    if (!run.preview) run.last = read_last_commit_record(version);
    run.plan = plan_redraw(run.last, run.sources, blue_rows(run));
    if (options.earlier && run.last.usable && same_stamp(run.last.stamp, options.earlier_record))
        run.earlier_set = options.earlier;
    run.as_it_was = draws_nothing(run.plan);
    if (!run.as_it_was) read_targets_ahead(run.files, frame_names(blue_rows(run), run.plan));
    for (std::size_t c = 0; c < cursor_set().size(); ++c)
        if (cursor_set()[c].rule != drawing_rule::none && run.plan.draw[c])
            run.to_draw += frame_count(cursor_set()[c], blue_rows(run));
    int number = 1;
    for (std::size_t c = 0; c < cursor_set().size(); ++c) {
        const set_cursor& cursor = cursor_set()[c];
        if (stop_asked(run)) return {};
        if (cursor.rule == drawing_rule::none)
            run_static(run, number, cursor);
        else if (!run.plan.draw[c])
            take_recorded(run, number, cursor, c);
        else
            problem = run_animated(run, number, cursor);
        if (failed(problem)) return {problem};
        ++number;
    }
    if (run.as_it_was) return {};
    problem = stage_description(run.files, description_text(run.description));
    if (failed(problem)) return {problem};
    run.written = static_cast<int>(run.files.staged.size());
    // The record of this commit, staged with its files and put in place
    // once they are.
    const std::string record = last_commit_record_text(record_of_commit(run), version);
    run.record_staged = !record.empty() && stage_working_file(run.files, last_commit_record, record);
    if (stop_asked(run)) return {};
    // From here on a stop waits until every file is in place.
    problem = commit_output(run.files);
    if (failed(problem)) return {problem};
    return {};
}

void end_run(run_state& run) {
    release_folder_lock(run.lock);
    if (run.canvas) destroy_bitmap(run.canvas);
    run.canvas = nullptr;
    destroy_source_images(run.sources);
    allegro_exit();
}

// A stop before the moves: every earlier file is as it was.
run_outcome stopped_run(run_state& run, const run_options& options) {
    discard_staging(run.files);
    const std::string first = run.earlier == earlier_commit::finished
                                  ? "; an earlier run's moves were finished first, so the folder holds its set, whole"
                              : run.earlier == earlier_commit::put_back
                                  ? "; an earlier run's earlier files were put back first, so the folder holds them, whole"
                                  : "";
    const std::string kept = first.empty() ? ": every earlier file is as it was" : " of its own" + first;
    if (!options.watching)
        std::cerr << problem_line("cursors", "stopped by " + stop_signal_name(run.stopped_by) + " before writing anything" +
                                                 kept)
                  << std::endl;
    end_run(run);
    return {exit_signal_base + run.stopped_by, {}, true};
}

// Prints each problem and gives the lines.
std::vector<std::string> report_problems(const std::vector<file_problem>& problems) {
    std::vector<std::string> lines;
    for (const file_problem& found : problems) {
        lines.push_back(problem_line("cursors", found.file, found.problem));
        std::cerr << lines.back() << std::endl;
    }
    return lines;
}

// --remove-stale, the set written and the folder still locked: one line
// names what went; a file that cannot go is a problem, and the run's.
void remove_stale(run_state& run, run_outcome& outcome) {
    const stale_removal removal = remove_stale_frames(blue_rows(run), listed_folder(run));
    run.notes.removed_stale = true;
    if (removal.count > 0 && !run.notes.quiet)
        std::cout << "cursors: removed " << removal.count << (removal.count == 1 ? " frame file" : " frame files")
                  << " of an earlier, larger set: " << stale_files_named(removal.removed) << std::endl;
    const std::vector<std::string> lines = report_problems(removal.problems);
    outcome.problem_lines.insert(outcome.problem_lines.end(), lines.begin(), lines.end());
    if (!lines.empty()) outcome.status = exit_problem;
}

}  // namespace

int run_cursors(const run_options& options) { return run_cursors_with_outcome(options).status; }

run_outcome run_cursors_with_outcome(const run_options& options) {
    run_state run;
    run.notes.quiet = options.quiet;
    run.keep_set = options.keep_set;
    run.progress = start_progress("cursors", options.quiet, stderr_is_terminal());
    const std::vector<file_problem> problems = generate(run, options);
    end_progress(run.progress);
    if (run.stopped_by) return stopped_run(run, options);
    if (!problems.empty() && options.watching && run.lock.held_by == folder_lock::writer) {
        end_run(run);
        run_outcome outcome{exit_problem, {}, false};
        outcome.folder_busy = true;
        return outcome;
    }
    if (!problems.empty()) {
        discard_staging(run.files);
        run_outcome outcome{exit_problem, report_problems(problems), false};
        end_run(run);
        return outcome;
    }
    // Every file is in place; a staging folder left behind is cleared by
    // the next run.
    run_outcome outcome;
    outcome.frames = run.frames;
    outcome.written = run.written;
    if (run.keep_set) {
        outcome.set.description = std::move(run.description);
        outcome.set.frames = std::move(run.kept);
    }
    if (!run.as_it_was && !(run.record_staged && place_working_file(last_commit_record)))
        remove_file(last_commit_record);
    if (run.keep_set) outcome.record = run.as_it_was ? run.last.stamp : stamp_of_entry(last_commit_record);
    held_files replaced;
    const file_problem leftover = run.as_it_was ? file_problem{} : remove_staging_folder(replaced);
    // A plain run ends soon: the replaced files are freed apart from it.
    if (options.watching)
        outcome.to_free = std::move(replaced);
    else
        close_held_files_apart(replaced);
    if (failed(leftover)) outcome.problem_lines = report_problems({leftover});
    outcome.sources_read = run.sources.files;
    if (options.remove_stale) remove_stale(run, outcome);
    if (!run.notes.quiet) {
        const std::vector<std::string> names = listed_folder(run);
        outcome.notices = notice_list(run.notes, blue_rows(run), names);
        std::cerr << notices_text(run.notes, blue_rows(run), names) << std::flush;
    }
    end_run(run);
    if (const int stopped_by = stop_signal()) {
        if (!options.watching)
            std::cerr << problem_line("cursors",
                                      "stopped by " + stop_signal_name(stopped_by) + " once the set was written")
                      << std::endl;
        return {exit_signal_base + stopped_by, outcome.problem_lines, true, outcome.frames, outcome.written};
    }
    return outcome;
}
