/*
 * Holds the command line's texts and turns argv into an options value. parse_options states which
 * options exist, lets scan_arguments do the scanning and copies its findings across. It prints
 * nothing and does not exit, so acting on help, version or a problem is left to the caller.
 */
#include "generator/options.h"

#include "command_line/arguments.h"

const char usage_line[] = "Usage: cursors [-C DIR] [--no-preview] [--quiet] [--help] [--version]\n";

// Adjacent literals join into one string, so each line needs its own \n. The first line repeats
// usage_line: a changed option has to be edited in both texts and in the rules of parse_options.
const char help_text[] =
    "Usage: cursors [-C DIR] [--no-preview] [--quiet] [--help] [--version]\n"
    "Draws the animated cursors of the set from the 22 source sprites in images/\n"
    "(images/carre.tga, images/circle.tga, images/blue.tga, ...; each a 32-bit TGA\n"
    "or, where no .tga exists, a PNG with alpha of the same name). Every frame is\n"
    "drawn on a 128 x 128 canvas, shown in a preview window when there is a display,\n"
    "cropped to its visible pixels and saved beside images/ as NAMEi.tga\n"
    "(cursormove0.tga, ...); then cursors.gaf.txt lists all 22 cursors with their\n"
    "frames, hotspots and files, for the packer of the game's cursor archive.\n"
    "Every source is checked before anything is written. Notices on stderr tell\n"
    "of a source larger than the canvas, frames cut at its edge, images of the\n"
    "static cursors missing from the folder and frame files left from an\n"
    "earlier, larger set; they change no output.\n"
    "\n"
    "Options:\n"
    "  -C DIR        run in DIR as if started there\n"
    "  --no-preview  no preview window, even with a display (the same files)\n"
    "  --quiet       no notices; errors are still printed\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "  --            the end of the options (cursors takes no other arguments)\n"
    "\n"
    "Exit status:\n"
    "  0  the set is written (notices, if any, on stderr)\n"
    "  1  a source is missing or bad, or the output cannot be written:\n"
    "     one line \"cursors: FILE: problem\" on stderr\n"
    "  2  a bad command line; nothing is read or written\n"
    "  128+N  stopped by signal N (130 for Ctrl-C) before the final moves, the\n"
    "     earlier set kept, or once they were done\n"
    "\n"
    "A set to start from: cursors-starter DIR.\n";

options parse_options(int argc, const char* const* argv) {
    command_line_rules rules;  // and no operands
    // Help and version are not listed here; they come back in scanned's own fields.
    rules.options = {{"-C", "-C needs a folder"}, {"--no-preview", ""}, {"--quiet", ""}};
    const scanned_arguments scanned = scan_arguments(argc, argv, rules);
    options given;
    // Repeated -C options are not resolved here: whatever values_of returns is passed on.
    given.folders = values_of(scanned, "-C");
    // Inverted, unlike quiet: with no options preview is true and quiet false, with "--no-preview
    // --quiet" the reverse.
    given.preview = !has_option(scanned, "--no-preview");
    given.quiet = has_option(scanned, "--quiet");
    given.help = scanned.help;
    given.version = scanned.version;
    // The other fields are filled in even when there is a problem, so check this one before
    // relying on them.
    given.problem = scanned.problem;
    return given;
}
