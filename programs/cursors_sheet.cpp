/*
 * Reads a finished cursor set and writes pictures of it: a PNG contact sheet, an HTML preview
 * page, or both. The outputs are settled from the command line before the set is opened. The set
 * is then read under its lock, the frames to show are chosen from the image sizes, and those
 * frames are loaded into one store that the outputs share. A bad description ends the program,
 * while a bad image is reported and the work goes on. A failed output does not keep the others
 * from being tried.
 */
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/arguments.h"
#include "command_line/exit_status.h"
#include "command_line/progress_line.h"
#include "command_line/report.h"
#include "formats/cursor_set.h"
#include "formats/set_folder.h"
#include "page/preview_page.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "sheet/contact_sheet.h"
#include "sheet/finished_set.h"

namespace {

const char usage_line[] = "Usage: cursors-sheet [DIR] [-o FILE]... [--quiet]\n";

const std::string help_text = std::string(usage_line) +
    "Reads the cursor set described by DIR/cursors.gaf.txt (DIR defaults to the\n"
    "current folder), checks the description and every image it names, and\n"
    "draws the set: the contact sheet, a PNG picture with a row per cursor, its\n"
    "frames at twice their size on a checkerboard and each hotspot marked; and\n"
    "the preview page, one HTML file to open in a browser, with every cursor\n"
    "playing, its frames, and an area where the pointer is that cursor.\n"
    "\n"
    "Options:\n"
    "  -o FILE     write FILE: the sheet when it ends in .png, the page when it\n"
    "              ends in .html; may be given more than once. Without -o both\n"
    "              DIR/cursors-sheet.png and DIR/cursors-preview.html are written\n"
    "  --quiet     no line naming what was written (problems are still told)\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          the end of the options: a DIR after it may start with -\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  an unreadable or malformed description, or an output that cannot be\n"
    "     written (an earlier file of that name is kept)\n"
    "  2  a bad command line; nothing is read or written\n"
    "  3  the outputs are written, but some images are missing or bad\n"
    "     (a placeholder in their place, one line each on stderr)\n";

enum class kind { sheet, page };

struct output {
    kind what;
    std::string path;
};

// -o FILE..., and DIR at most once.
command_line_rules sheet_rules() {
    command_line_rules rules;
    rules.options = {{"-o", "-o needs a file name"}, {"--quiet", ""}};
    rules.most_operands = 1;
    rules.too_many_operands = "only one folder can be given";
    return rules;
}

// The name must be longer than the ending, so a file called just .png is no match; the same test
// keeps the subtraction from wrapping below zero. Case counts: A.PNG does not end in .png.
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The outputs -o names, each by its ending; a problem when an ending is
// neither.
struct outputs_given {
    std::vector<output> outputs;
    std::string problem;
};
outputs_given outputs_named(const std::vector<std::string>& paths) {
    outputs_given given;
    // All or nothing: the first name with another ending returns an empty list and the problem, so
    // a command line that is partly wrong writes no output.
    for (const std::string& path : paths) {
        if (ends_with(path, ".png"))
            given.outputs.push_back({kind::sheet, path});
        else if (ends_with(path, ".html"))
            given.outputs.push_back({kind::page, path});
        else
            return {{}, "-o " + path + ": the name must end in .png (the sheet) or .html (the page)"};
    }
    return given;
}

}  // namespace

namespace {

// The set folder's own name, for the page's title and the sheet's heading.
std::string folder_name(const std::string& dir) {
    std::error_code error;
    // canonical resolves . and links to the real folder, so . inside my-set gives my-set. It needs
    // the folder to exist; on an error the text given stands in for the name.
    const std::filesystem::path real = std::filesystem::canonical(path_of(dir), error);
    return error ? dir : text_of(real.filename());
}

}  // namespace

int main(int argc, char** argv) {
    show_utf8_on_console();
    const scanned_arguments given = scan_arguments(argc, argv, sheet_rules());
    if (!given.problem.empty()) return report_bad_command_line("cursors-sheet", given.problem, usage_line);
    if (given.help) {
        std::cout << help_text;
        return exit_done;
    }
    if (given.version) return print_version("cursors-sheet", CURSORS_VERSION);
    const outputs_given named = outputs_named(values_of(given, "-o"));
    if (!named.problem.empty()) return report_bad_command_line("cursors-sheet", named.problem, usage_line);
    std::vector<output> outputs = named.outputs;
    const std::string dir = given.operands.empty() ? "." : given.operands[0];
    if (outputs.empty())
        outputs = {{kind::sheet, path_in(dir, "cursors-sheet.png")}, {kind::page, path_in(dir, "cursors-preview.html")}};
    // SYSTEM_NONE starts Allegro without a window or display, which is enough for bitmaps in
    // memory. It comes after the answers to --help and to bad command lines, which need no
    // graphics.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        report_problem("cursors-sheet", "", std::string("graphics library cannot start: ") + allegro_error);
        return exit_problem;
    }
    // Allegro makes new bitmaps in the current colour depth; 32 bits leave room for the alpha
    // channel.
    set_color_depth(32);
    const char* const program = "cursors-sheet";
    // A large set's reading and drawing tell how far they are.
    progress_line progress = start_progress(program, has_option(given, "--quiet"), stderr_is_terminal());
    // Makes the progress callback for one stage: telling("reading frame ") called with 12 and 286
    // builds "reading frame 12 of 286". The callback keeps a reference to progress and the bare
    // pointer what, so both must outlive it; a string literal does.
    const auto telling = [&progress](const char* what) {
        return [&progress, what](std::size_t done, std::size_t all) {
            show_progress(progress, [&] { return what + std::to_string(done) + " of " + std::to_string(all); });
        };
    };
    // Read under the folder's shared lock, held to the end, so that no run
    // rewrites it meanwhile.
    finished_set set = read_finished_set(dir);
    // A non-empty no_locks means the set was read without a lock. That is only a notice, silenced
    // by --quiet, and the work goes on.
    if (!set.lock.no_locks.empty() && !has_option(given, "--quiet"))
        report_problem(program, dir, "this folder's file system keeps no locks (" + set.lock.no_locks +
                                         "): it is read without one, so a run of cursors meanwhile is not kept out");
    // A folder of sources and no description: the set's images/ given in
    // place of the set.
    if (failed(set.problem) && set.problem.file == path_in(dir, "cursors.gaf.txt"))
        if (const std::vector<std::string> held = sources_held_in(dir);
            !held.empty() && !entry_exists(path_in(dir, "cursors.gaf.txt"))) {
            report_problem(program, dir, images_folder_given(program, given.operands.empty() ? "" : dir, held));
            return exit_problem;
        }
    if (failed(set.problem)) {
        report_problem(program, set.problem);
        return exit_problem;
    }
    const gaf_file& file = set.file;
    frame_images& images = set.images;
    // Sizes first: only the frames an output shows are decoded (the page
    // shows them all). The page's strip shows what the sheet shows, or every
    // frame when no sheet holds the set.
    const std::vector<frame_selection> on_sheet = sheet_frames(file, view_of_set(file, images));
    const bool page = std::any_of(outputs.begin(), outputs.end(), [](const output& o) { return o.what == kind::page; });
    load_images(dir, file, page ? every_frame(file) : on_sheet, images, telling("reading frame "));
    end_progress(progress);
    for (const file_problem& problem : image_problems(dir, file, images))
        report_problem(program, problem.file, problem.problem);
    // The view is made anew now that the images are loaded, this time with the frames chosen for
    // the sheet.
    const set_view view = view_of_set(file, images, on_sheet);
    const std::string name = folder_name(dir);
    bool written = true;
    std::vector<std::string> written_paths;
    // Each output is tried even after another failed. written turns false at the first failure and
    // stays so, and only the paths that succeeded go into the closing line.
    for (const output& out : outputs) {
        std::string problem;
        show_progress(progress, [&] { return "writing " + out.path; }, true);
        if (out.what == kind::sheet) {
            const sheet_written sheet = write_sheet(file, view, images, out.path, name);
            end_progress(progress);
            if (!sheet.notice.empty()) report_problem(program, out.path, sheet.notice);
            problem = sheet.problem;
        } else {
            // The source sprites are read for the page alone. The call gets a pointer to this
            // local vector, which lives until the end of the block.
            const std::vector<source_sprite> sprites = read_source_sprites(dir);
            problem = write_preview_page(file, view, images, out.path, name, &sprites);
            end_progress(progress);
        }
        if (!problem.empty()) report_problem(program, out.path, problem);
        if (problem.empty()) written_paths.push_back(out.path);
        written = written && problem.empty();
    }
    if (!written_paths.empty() && !has_option(given, "--quiet")) {
        std::string line = "cursors-sheet: ";
        for (const std::string& path : written_paths) line += (path == written_paths.front() ? "" : ", ") + path;
        std::cout << line << std::endl;
    }
    // An output that could not be written outranks missing images: with both, the status is
    // exit_problem.
    if (!written) return exit_problem;
    return images.problems.empty() ? exit_done : exit_images_missing;
}
END_OF_MAIN()
