#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The one scanner of the three programs' command lines. Every program takes
// -h/--help, --version and -- (the end of the options: every later argument
// is an operand, even one that starts with -); each declares the rest.

// An option besides those three.
struct option_rule {
    std::string name;         // as written: "-C", "--quiet"
    std::string needs_value;  // the problem when no value follows ("-C needs a folder"); "" for a flag
};

// What a program takes.
struct command_line_rules {
    std::vector<option_rule> options;
    std::size_t fewest_operands = 0;
    std::string too_few_operands;  // the problem when fewer are given, unless --help or --version is
    std::size_t most_operands = 0;
    std::string too_many_operands;  // the problem of one too many; "" for "unexpected argument X"
};

struct given_option {
    std::string name;   // the rule's name
    std::string value;  // "" for a flag
};

struct scanned_arguments {
    bool help = false;                  // --help or -h
    bool version = false;               // --version
    std::vector<given_option> options;  // in the order given
    std::vector<std::string> operands;
    std::string problem;  // the first thing wrong ("unknown option -x"); "" when the line is good
};

// Reads argv[1..argc-1]. With a problem the program must do nothing but
// report it, whatever else was asked for.
scanned_arguments scan_arguments(int argc, const char* const* argv, const command_line_rules& rules);

// The options of that name, in the order given.
std::vector<std::string> values_of(const scanned_arguments& given, const std::string& name);
bool has_option(const scanned_arguments& given, const std::string& name);

// Prints "PROGRAM: problem" and the usage line (which ends in a newline) on
// stderr; returns exit_bad_command_line.
int report_bad_command_line(const std::string& program, const std::string& problem, const char* usage_line);

// Prints "PROGRAM VERSION" on stdout; returns exit_done.
int print_version(const std::string& program, const std::string& version);
