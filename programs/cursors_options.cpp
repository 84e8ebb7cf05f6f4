/*
 * Turns the command line of cursors into an options value and holds the usage and help texts. The
 * general scanner applies the rules given here; its result is then copied field by field and
 * checked for combinations those rules do not express. The first problem found is kept as text in
 * the returned value, so the code here prints nothing and leaves the reporting to the caller.
 */
#include "programs/cursors_options.h"

#include "command_line/arguments.h"
#include "page/live_server.h"

#include <string>

// The help text below spells this port out as a literal, so a new default does not compile until
// this line is changed, and the help belongs with it.
static_assert(live_page_port == 8717, "--help names the live page's default port");

const char usage_line[] =
    "Usage: cursors [DIR] [--no-preview] [--quiet] [--remove-stale] [--depfile FILE]\n"
    "  or:  cursors --watch [DIR] [--port N] [--open] [--poll] [OPTION]...\n";

// The usage lines come first, so --help and a bad command line show the same synopsis.
const std::string help_text = std::string(usage_line) +
    "Draws the animated cursors of the set in DIR (the current folder when none is\n"
    "given) from the 22 source sprites in DIR/images/ (images/carre.tga,\n"
    "images/circle.tga, images/blue.tga, ...; each a 32-bit TGA or, where no .tga\n"
    "exists, a PNG with alpha of the same name). Every frame is drawn on a\n"
    "128 x 128 canvas, shown in a preview window when there is a display,\n"
    "cropped to its visible pixels and saved beside images/ as NAMEi.tga\n"
    "(cursormove0.tga, ...); then cursors.gaf.txt lists all 22 cursors with their\n"
    "frames, hotspots and files, for the packer of the game's cursor archive.\n"
    "Every source is checked before anything is written. Notices on stderr tell\n"
    "of a source larger than the canvas, frames cut at its edge, images of the\n"
    "static cursors missing from the folder or saved into images/, and frame\n"
    "files left from an earlier, larger set; they change no output.\n"
    "\n"
    "Options:\n"
    "  -C DIR        run in DIR as if started there, the same as giving DIR\n"
    "  --no-preview  no preview window, even with a display (the same files)\n"
    "  --quiet       no notices and no line on success; errors are still printed\n"
    "  --remove-stale  once the set is written, remove the frame files of an\n"
    "                  earlier, larger set (NAMEi.tga past its cursor's frames;\n"
    "                  regular files of the set's folder only), named in one line\n"
    "  --depfile FILE  once the set is written, write FILE for make or ninja as\n"
    "                  compilers do with -MD: cursors.gaf.txt depends on every\n"
    "                  source read and every static cursor's image in the folder\n"
    "  --watch       after the run, watch the sources (images/ and the static\n"
    "                cursors' images) and run again after each change, until\n"
    "                Ctrl-C; one line a run on stdout, problems on stderr, the\n"
    "                last good set kept; serves the live page\n"
    "  --port N      the live page's port (default 8717, or the next free one)\n"
    "  --open        open the live page in the desktop's browser\n"
    "  --poll        look at the sources every 250 ms instead of asking the\n"
    "                system (for folders whose changes it does not report)\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "  --            the end of the options: a DIR after it may start with -\n"
    "\n"
    "Exit status:\n"
    "  0  the set is written (notices, if any, on stderr)\n"
    "  1  a source is missing or bad, or the output cannot be written:\n"
    "     one line \"cursors: FILE: problem\" on stderr\n"
    "  2  a bad command line; nothing is read or written\n"
    "  128+N  stopped by signal N (130 for Ctrl-C) before the final moves, the\n"
    "         earlier set kept, or once they were done\n"
    "With --watch: 0 when stopped (Ctrl-C), the last good set whole on disk; 1\n"
    "when the live page cannot be served on the port asked for.\n"
    "\n"
    "A set to start from: cursors-starter DIR; one default sprite put back:\n"
    "cursors-starter --restore NAME DIR.\n";

namespace {

// 1 to 65535 in decimal digits, else 0.
int port_number(const std::string& text) {
    // At most five digits reach std::stoi, so it can neither overflow nor throw. Signs, spaces and
    // an empty value are refused here.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int number = std::stoi(text);
    // 65536 passes the length test and becomes 0 here; 0 and 00000 come out as 0 by themselves, so
    // the caller has one value to test for a refusal.
    return number <= 65535 ? number : 0;
}

// Reads --port and checks that the options of --watch come with it.
std::string watch_problem(const scanned_arguments& scanned, options& given) {
    // When --port is given more than once the last one counts, and the earlier ones are not
    // checked.
    const std::vector<std::string> ports = values_of(scanned, "--port");
    if (!ports.empty()) {
        given.port = port_number(ports.back());
        if (given.port == 0) return "--port needs a number from 1 to 65535, not " + ports.back();
    }
    // A bad number is told before a missing --watch: --port 0 alone gets the message about the
    // range.
    for (const char* option : {"--port", "--open", "--poll"})
        if (has_option(scanned, option) && !given.watch) return std::string(option) + " needs --watch";
    if (given.watch && has_option(scanned, "--depfile")) return "--depfile does not go with --watch";
    return "";
}

}  // namespace

options parse_options(int argc, const char* const* argv) {
    command_line_rules rules;
    // The options whose values are read below with values_of carry the message for a missing
    // value; the plain switches carry an empty one.
    rules.options = {{"-C", "-C needs a folder"}, {"--no-preview", ""}, {"--quiet", ""}, {"--watch", ""},
                     {"--port", "--port needs a number"}, {"--open", ""}, {"--poll", ""}, {"--remove-stale", ""},
                     {"--depfile", "--depfile needs a file name"}};
    rules.most_operands = 1;
    rules.too_many_operands = "only one folder can be given";
    const scanned_arguments scanned = scan_arguments(argc, argv, rules);
    options given;
    given.folders = values_of(scanned, "-C");
    // DIR joins the same list as -C, so the caller enters both in one way. Having both is refused
    // further down, so after a good command line the list holds one kind.
    if (!scanned.operands.empty()) given.folders.push_back(scanned.operands.front());
    given.remove_stale = has_option(scanned, "--remove-stale");
    const std::vector<std::string> depfiles = values_of(scanned, "--depfile");
    // The last --depfile wins, as with --port.
    if (!depfiles.empty()) given.depfile = depfiles.back();
    given.preview = !has_option(scanned, "--no-preview");
    given.quiet = has_option(scanned, "--quiet");
    given.help = scanned.help;
    given.version = scanned.version;
    given.watch = has_option(scanned, "--watch");
    given.open = has_option(scanned, "--open");
    given.poll = has_option(scanned, "--poll");
    given.problem = scanned.problem;
    // From here each check runs only while no problem is known, so the scanner's own complaint
    // comes first, then the doubled folder, then the options of --watch.
    if (given.problem.empty() && !scanned.operands.empty() && has_option(scanned, "-C"))
        given.problem = "the folder is given twice, with -C and as DIR: give one of them";
    // This call also fills given.port, which therefore stays 0 when an earlier problem was found.
    if (given.problem.empty()) given.problem = watch_problem(scanned, given);
    return given;
}
