#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "contact_sheet.h"

namespace {

const char usage[] =
    "usage: cursors-sheet [DIR] [-o FILE]\n"
    "Draws the cursor set described by DIR/cursors.gaf.txt (DIR defaults to the\n"
    "current folder) as one PNG picture, FILE (default DIR/cursors-sheet.png):\n"
    "a row per cursor, its frames at twice their size on a checkerboard, each\n"
    "hotspot marked. Checks the description and every image it names.\n"
    "Exit status: 0 done; 1 bad arguments, description or output; 2 the sheet\n"
    "is written but some images are missing or bad.\n";

int usage_error(const std::string& problem) {
    std::cerr << "cursors-sheet: " << problem << "\n" << usage;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 == argc) return usage_error("-o needs a file name");
            output = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (!dir.empty()) {
            return usage_error("only one folder can be given");
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) dir = ".";
    if (output.empty()) output = path_in(dir, "cursors-sheet.png");
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::cerr << "cursors-sheet: graphics library cannot start: " << allegro_error << std::endl;
        return 1;
    }
    set_color_depth(32);
    return make_sheet(dir, output, std::cerr);
}
END_OF_MAIN()
