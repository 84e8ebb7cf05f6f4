/*
 * Builds and prints the one-line problem message. The report_problem overloads all end in the one
 * that takes a stream, which gets its text from problem_line; the others only supply std::cerr or
 * unpack a file_problem.
 */
#include "command_line/report.h"

#include <iostream>

std::string problem_line(const std::string& program, const std::string& file, const std::string& problem) {
    return file.empty() ? problem_line(program, problem) : program + ": " + file + ": " + problem;
}

std::string problem_line(const std::string& program, const std::string& problem) {
    return program + ": " + problem;
}

void report_problem(const std::string& program, const std::string& file, const std::string& problem) {
    report_problem(std::cerr, program, file, problem);
}

void report_problem(std::ostream& out, const std::string& program, const std::string& file,
                    const std::string& problem) {
    // std::endl also flushes, so the line does not wait in a buffered stream.
    out << problem_line(program, file, problem) << std::endl;
}

void report_problem(const std::string& program, const file_problem& found) {
    report_problem(program, found.file, found.problem);
}
