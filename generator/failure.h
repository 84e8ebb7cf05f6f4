#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// A failure the user can cause (bad input, unwritable output): ends the run
// with "cursors: FILE: problem" on stderr and exit status 1.
struct run_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& file, const std::string& problem) {
    throw run_failure(file + ": " + problem);
}

// Several failures found together, each printed as a line of its own.
[[noreturn]] inline void fail_all(const std::vector<std::string>& problems) {
    std::string lines;
    for (const std::string& problem : problems) lines += (lines.empty() ? "" : "\ncursors: ") + problem;
    throw run_failure(lines);
}
