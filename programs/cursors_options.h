#pragma once
#include <string>
#include <vector>

// What the command line of cursors asks for. A bad command line leaves its
// problem in `problem` ("unknown option --x") and the run must not start.
struct options {
    std::vector<std::string> folders;  // -C DIR, in the order given, or the folder operand DIR
    bool preview = true;               // false with --no-preview
    bool quiet = false;                // --quiet
    bool watch = false;                // --watch
    int port = 0;                      // --port N; 0 when not given
    bool open = false;                 // --open
    bool poll = false;                 // --poll
    bool remove_stale = false;         // --remove-stale
    std::string depfile;               // --depfile FILE; "" when not given
    bool help = false;                 // --help or -h
    bool version = false;              // --version
    std::string problem;
};

options parse_options(int argc, const char* const* argv);

// The one-line synopsis, printed with a bad command line.
extern const char usage_line[];
// What --help prints.
extern const std::string help_text;
