#include <allegro.h>

#include <filesystem>
#include <iostream>

#include "generator/options.h"
#include "generator/run.h"

namespace {

// -C DIR: each folder in turn, as `cd` would.
bool enter_folders(const options& given) {
    for (const std::string& folder : given.folders) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (error) {
            std::cerr << "cursors: " << folder << ": " << error.message() << std::endl;
            return false;
        }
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
    return run_cursors({given.quiet, !given.preview});
}
END_OF_MAIN()
