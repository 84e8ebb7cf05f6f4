/*
 * Takes the program from its command line to run_cursors, whose result becomes the exit status. A
 * bad command line is dealt with first, so it wins over --help and --version, and those two answer
 * before any folder is entered. The folder change precedes the run because relative paths resolve
 * against the current folder.
 */
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "context.h"
#include "notices.h"
#include "options.h"
#include "run.h"

namespace {

// -C DIR: each folder in turn, as `cd` would.
bool enter_folders(const options& given) {
    // A relative folder starts from the one before it: -C a -C b ends in a/b.
    for (const std::string& folder : given.folders)
        if (chdir(folder.c_str()) != 0) {
            std::cerr << "cursors: " << folder << ": " << std::strerror(errno) << std::endl;
            return false;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const options given = parse_options(argc, argv);
    if (!given.problem.empty()) {
        std::cerr << "cursors: " << given.problem << "\n" << usage_line;
        return 2;
    }
    if (given.help) {
        std::cout << help_text;
        return 0;
    }
    if (given.version) {
        std::cout << "cursors " << CURSORS_VERSION << "\n";
        return 0;
    }
    if (!enter_folders(given)) return 1;
    set_quiet(given.quiet);
    ctx.no_preview = !given.preview;
    return run_cursors();
}
END_OF_MAIN()
