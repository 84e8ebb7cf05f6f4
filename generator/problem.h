#pragma once
#include <string>

// A problem a user can cause (a bad source, an unwritable output), which
// ends the run; the run reports it as "cursors: FILE: problem". A step that
// went well returns one with an empty problem.
struct run_problem {
    std::string file;
    std::string problem;
};

inline bool failed(const run_problem& found) { return !found.problem.empty(); }
