/*
 * Runs the program from its command line: parses the options, answers those that need no run,
 * enters the given folders, then hands over to a single run or to the watcher, whose result
 * becomes the exit status. A bad command line is reported even when help was asked for as well.
 */
#include <allegro.h>

#include <filesystem>
#include <iostream>

#include "command_line/arguments.h"
#include "command_line/exit_status.h"
#include "command_line/report.h"
#include "generator/options.h"
#include "generator/run.h"
#include "generator/watch.h"
#include "platform/console.h"
#include "platform/path_text.h"
#include "platform/stop_signals.h"

namespace {

// -C DIR: each folder in turn, as `cd` would.
file_problem enter_folders(const options& given) {
    // The working folder belongs to the whole process, so a relative folder starts from the one
    // before: a then b ends in a/b.
    for (const std::string& folder : given.folders) {
        std::error_code error;
        std::filesystem::current_path(path_of(folder), error);
        if (error) return {folder, error.message()};
    }
    return {};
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
    const file_problem entered = enter_folders(given);
    if (!entered.problem.empty()) {
        report_problem("cursors", entered);
        return exit_problem;
    }
    const run_options run{given.quiet, !given.preview};
    if (given.watch) return watch_cursors({run, given.port, given.open, given.poll});
    return run_cursors(run);
}
// Allegro's macro, which some platforms need to reach main through their own entry point.
END_OF_MAIN()
