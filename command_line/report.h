#pragma once
#include <ostream>
#include <string>

#include "platform/file_problem.h"

// How a program tells its user what went wrong: one line
// "PROGRAM: FILE: problem" (or "PROGRAM: problem" where no file is at fault),
// made here and nowhere else. Lower layers return the problem as text and
// never print or exit; the program prints it.
std::string problem_line(const std::string& program, const std::string& file, const std::string& problem);
std::string problem_line(const std::string& program, const std::string& problem);

// Prints the line to out (stderr by default), ending it with a newline.
void report_problem(const std::string& program, const std::string& file, const std::string& problem);
void report_problem(std::ostream& out, const std::string& program, const std::string& file,
                    const std::string& problem);

// A wait of ms milliseconds as a problem tells it: "5 seconds", "1 second",
// "0.25 seconds".
std::string seconds_text(int ms);

void report_problem(const std::string& program, const file_problem& found);
