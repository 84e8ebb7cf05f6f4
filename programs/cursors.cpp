/*
 * Carries one cursors command from its parsed options to an exit status. Stop signals are held
 * first; then a bad command line, help and version are answered, in that order. The process next
 * changes into the set's folder, so later relative paths such as images/ resolve there, while
 * messages still name the folder as it was typed. From there control goes either to the watch loop
 * or to a single run, whose outcome decides the depfile, the success line and the exit status.
 */
#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "command_line/arguments.h"
#include "command_line/exit_status.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/set_folder.h"
#include "generator/depfile.h"
#include "generator/run.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/stop_signals.h"
#include "programs/cursors_options.h"
#include "programs/watch.h"

namespace {

// -C DIR: each folder in turn, as `cd` would.
file_problem enter_folders(const options& given) {
    // Changing folder step by step makes a relative folder count from the one before it: -C a -C b
    // ends in a/b. The first failure stops the walk and is returned with that folder as given.
    for (const std::string& folder : given.folders) {
        std::error_code error;
        std::filesystem::current_path(path_of(folder), error);
        if (error) return {folder, error.message()};
    }
    return {};
}

// The folders given, as one path ("" for none).
std::string folder_given(const options& given) {
    std::string folder;
    // An absolute part drops what came before it, as entering it does: a then b gives a/b, while a
    // then /c gives /c on a POSIX system. A slash already at the end is not doubled.
    for (const std::string& part : given.folders)
        folder = folder.empty() || path_of(part).is_absolute() ? part
                                                                : folder + (folder.back() == '/' ? "" : "/") + part;
    return folder;
}

// "cursors: my-set: 15 animated cursors, 286 frames and cursors.gaf.txt;
// 287 files written (41 ms)"
std::string success_line(const options& given, const run_outcome& outcome,
                         std::chrono::steady_clock::time_point start) {
    const std::string folder = folder_given(given);
    // The one added is cursors.gaf.txt: 286 frames make 287 files, the count outcome.written is
    // compared with.
    const int files = outcome.frames + 1;
    const std::string written = outcome.written == 0       ? "every file as it was"
                                : outcome.written == files ? std::to_string(files) + " files written"
                                                           : std::to_string(outcome.written) + " of " +
                                                                 std::to_string(files) + " files written, the others as they were";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto animated = std::count_if(cursor_set().begin(), cursor_set().end(),
                                        [](const set_cursor& cursor) { return cursor.rule != drawing_rule::none; });
    return "cursors: " + (folder.empty() ? std::string(".") : folder) + ": " + std::to_string(animated) +
           " animated cursors, " +
           std::to_string(outcome.frames) + " frames and cursors.gaf.txt; " + written + " (" +
           std::to_string(took.count()) + " ms)";
}

// A set's images/ folder entered in the set's place (it holds sources and no
// images/ of its own): told, with the command to type instead.
bool images_folder_entered(const options& given) {
    // These paths are relative, so this must run after enter_folders. An images/ entry settles the
    // matter before any source is looked for.
    if (entry_exists("images")) return false;
    const std::vector<std::string> held = sources_held_in(".");
    if (held.empty()) return false;
    const std::string folder = folder_given(given);
    report_problem("cursors", folder.empty() ? "." : folder, images_folder_given("cursors", folder, held));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    show_utf8_on_console();
    // Before the graphics library starts its threads and handlers.
    hold_stop_signals();
    const options given = parse_options(argc, argv);
    if (!given.problem.empty()) return report_bad_command_line("cursors", given.problem, usage_line);
    if (given.help) {
        std::cout << help_text;
        return exit_done;
    }
    if (given.version) return print_version("cursors", CURSORS_VERSION);
    // Named from where the program started, before it enters the set.
    const std::string depfile = given.depfile.empty() ? "" : absolute_path(given.depfile);
    const file_problem entered = enter_folders(given);
    if (!entered.problem.empty()) {
        report_problem("cursors", entered);
        return exit_problem;
    }
    if (images_folder_entered(given)) return exit_problem;
    run_options run{given.quiet, !given.preview};
    run.remove_stale = given.remove_stale;
    // No depfile reaches the watch loop: the option parser refuses the two together.
    if (given.watch) return watch_cursors({run, given.port, given.open, given.poll});
    const auto start = std::chrono::steady_clock::now();
    run_outcome outcome = run_cursors_with_outcome(run);
    // A depfile is written for a finished run alone. If that fails, the status becomes
    // exit_problem although the run succeeded, which also silences the success line below.
    if (outcome.status == exit_done && !depfile.empty()) {
        const file_problem written = write_depfile(given.depfile, depfile, folder_given(given), outcome.sources_read);
        if (failed(written)) {
            report_problem("cursors", written);
            outcome.status = exit_problem;
        }
    }
    if (outcome.status == exit_done && !given.quiet) std::cout << success_line(given, outcome, start) << std::endl;
    return outcome.status;
}
END_OF_MAIN()
