/*
 * Each message is built as one string by problem_line and then printed: the other report_problem
 * overloads lead to the one that takes a stream, which ends the line and flushes it.
 */
#include "command_line/report.h"

#include <iostream>

std::string problem_line(const std::string& program, const std::string& file, const std::string& problem) {
    return file.empty() ? problem_line(program, problem) : program + ": " + file + ": " + problem;
}

std::string problem_line(const std::string& program, const std::string& problem) {
    return program + ": " + problem;
}

std::string seconds_text(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 and dropping the first digit keeps leading zeros: 50 ms gives "1050", then
        // "050", and ".05" once trimmed. The remainder is not zero here, so the trimming stops at
        // a digit.
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
}

void report_problem(const std::string& program, const std::string& file, const std::string& problem) {
    report_problem(std::cerr, program, file, problem);
}

void report_problem(std::ostream& out, const std::string& program, const std::string& file,
                    const std::string& problem) {
    out << problem_line(program, file, problem) << std::endl;
}

void report_problem(const std::string& program, const file_problem& found) {
    report_problem(program, found.file, found.problem);
}
