#pragma once
#include <string>

// A problem with one file, as a lower layer returns it: none when problem
// is "". The programs tell it as "PROGRAM: FILE: problem"
// (command_line/report.h).
struct file_problem {
    std::string file;
    std::string problem;
};
inline bool failed(const file_problem& found) { return !found.problem.empty(); }
