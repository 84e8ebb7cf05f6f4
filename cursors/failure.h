#pragma once
#include <stdexcept>
#include <string>

// A failure the user can cause (bad input, unwritable output): ends the run
// with "cursors: FILE: problem" on stderr and exit status 1.
struct run_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& file, const std::string& problem) {
    throw run_failure(file + ": " + problem);
}
