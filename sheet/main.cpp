/*
 * Turns the command line into a folder and a list of outputs, reads the folder's description, and
 * draws every output from one shared view of the set. Data goes from the description to the frame
 * sizes, from these to the choice of frames, then to the decoded images, and last to the writers.
 * A bad argument or description ends the run before an image is read. A bad image or an output
 * that fails is reported and the run goes on, so the exit status is settled only at the end.
 */
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "sheet/contact_sheet.h"
#include "page/preview_page.h"
#include "command_line/report.h"

namespace {

const char usage[] =
    "Usage: cursors-sheet [DIR] [-o FILE]...\n"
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
    "  -h, --help  print this help and exit\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  bad arguments, an unreadable or malformed description, or an output\n"
    "     that cannot be written (an earlier file of that name is kept)\n"
    "  2  the outputs are written, but some images are missing or bad\n"
    "     (a placeholder in their place, one line each on stderr)\n";

enum class kind { sheet, page };

struct output {
    kind what;
    std::string path;
};

int usage_error(const std::string& problem) {
    std::cerr << "cursors-sheet: " << problem << "\n" << usage;
    return 1;
}

// The strict > asks for a name before the ending: "a.png" has 5 characters against 4 and passes,
// while ".png" alone does not and ends as a usage error.
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    std::vector<output> outputs;
    // Arguments are taken from left to right, and the first that settles the matter returns:
    // "--help -x" prints the help, "-x --help" is an error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 == argc) return usage_error("-o needs a file name");
            // The argument after -o is taken as it stands, even when it starts with -, and ++i
            // keeps the loop from reading it again as the folder.
            const std::string path = argv[++i];
            if (ends_with(path, ".png")) {
                outputs.push_back({kind::sheet, path});
            } else if (ends_with(path, ".html")) {
                outputs.push_back({kind::page, path});
            } else {
                return usage_error("-o " + path + ": the name must end in .png (the sheet) or .html (the page)");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (!dir.empty()) {
            return usage_error("only one folder can be given");
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) dir = ".";
    if (outputs.empty())
        outputs = {{kind::sheet, path_in(dir, "cursors-sheet.png")}, {kind::page, path_in(dir, "cursors-preview.html")}};
    // SYSTEM_NONE starts Allegro without a display. Both this and the colour depth come before any
    // image is loaded, and atexit has Allegro shut down when the program ends.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::cerr << "cursors-sheet: graphics library cannot start: " << allegro_error << std::endl;
        return 1;
    }
    set_color_depth(32);
    const char* const program = "cursors-sheet";
    const description_read description = read_description(dir);
    // a malformed text is told by its line, as "cursors.gaf.txt:LINE: problem"
    if (description.line > 0) {
        std::cerr << "cursors.gaf.txt:" << description.line << ": " << description.problem << std::endl;
        return 1;
    }
    // A problem without a line number belongs to the file as a whole, so it is told with the
    // file's path.
    if (!description.problem.empty()) {
        report_problem(program, description.path, description.problem);
        return 1;
    }
    const gaf_file& file = description.file;
    // Sizes first: only the frames an output shows are decoded (the page
    // shows them all). The page's strip shows what the sheet shows, or every
    // frame when no sheet holds the set.
    frame_images images = read_frame_sizes(dir, file);
    const std::vector<frame_selection> on_sheet = sheet_frames(file, view_of_set(file, images));
    const bool page = std::any_of(outputs.begin(), outputs.end(), [](const output& o) { return o.what == kind::page; });
    load_images(dir, file, page ? every_frame(file) : on_sheet, images);
    for (const file_problem& problem : image_problems(dir, file, images))
        report_problem(program, problem.file, problem.problem);
    // The view is built a second time because only after decoding is it known which frames have an
    // image and which need a placeholder. This time on_sheet limits the frames shown, for the page
    // as well.
    const set_view view = view_of_set(file, images, on_sheet);
    bool written = true;
    for (const output& out : outputs) {
        std::string problem;
        if (out.what == kind::sheet) {
            const sheet_written sheet = write_sheet(file, view, images, out.path);
            if (!sheet.notice.empty()) report_problem(program, out.path, sheet.notice);
            problem = sheet.problem;
        } else {
            problem = write_preview_page(file, view, images, out.path);
        }
        if (!problem.empty()) report_problem(program, out.path, problem);
        // Once false, written stays false, but the loop goes on, so one output that fails does not
        // cost the others.
        written = written && problem.empty();
    }
    // A failed output outranks bad images: with both, the status is 1.
    if (!written) return 1;
    return images.problems.empty() ? 0 : 2;
}
// Allegro needs this macro after main on platforms where it supplies the program's entry point
// itself; elsewhere it adds nothing.
END_OF_MAIN()
