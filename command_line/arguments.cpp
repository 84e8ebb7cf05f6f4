/*
 * Turns argv into a scanned_arguments value in one left-to-right pass that stops at the first
 * problem. scan_arguments sorts each argument into option or operand, take_option consumes an
 * option together with its value, and operand_problem checks the running count against the
 * caller's rules. Too few operands can only be judged once the pass is over. values_of and
 * has_option then query the result, while the two printing functions return the exit status for
 * the program to pass on.
 */
#include "command_line/arguments.h"

#include <iostream>

#include "command_line/exit_status.h"
#include "command_line/report.h"

namespace {

// A lone "-" is too short to be an option and so counts as an operand.
bool looks_like_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The pointer leads into rules.options, so it holds only while that vector is alive and unchanged.
const option_rule* rule_named(const command_line_rules& rules, const std::string& name) {
    for (const option_rule& rule : rules.options)
        if (rule.name == name) return &rule;
    return nullptr;
}

std::string operand_problem(const std::string& arg, const command_line_rules& rules, std::size_t taken) {
    if (arg.empty()) return "unexpected empty argument";
    // taken excludes arg itself: with most_operands 1, the first operand sees 0 and passes, the
    // second sees 1 and is refused.
    if (taken < rules.most_operands) return "";
    return rules.too_many_operands.empty() ? "unexpected argument " + arg : rules.too_many_operands;
}

// Takes argv[i], and its value from argv[i + 1] when it has one; returns
// the index of the last argument taken.
int take_option(int i, int argc, const char* const* argv, const command_line_rules& rules, scanned_arguments& given) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
        given.help = true;
        return i;
    }
    if (arg == "--version") {
        given.version = true;
        return i;
    }
    const option_rule* rule = rule_named(rules, arg);
    if (!rule) {
        given.problem = "unknown option " + arg;
    } else if (rule->needs_value.empty()) {
        given.options.push_back({arg, ""});
    } else if (i + 1 == argc) {
        given.problem = rule->needs_value;
    } else {
        // The next argument is the value whatever it looks like: "-C --quiet" gives -C the value
        // "--quiet".
        given.options.push_back({arg, argv[++i]});
    }
    return i;
}

}  // namespace

scanned_arguments scan_arguments(int argc, const char* const* argv, const command_line_rules& rules) {
    scanned_arguments given;
    bool options_ended = false;
    for (int i = 1; i < argc && given.problem.empty(); ++i) {
        const std::string arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
        } else if (!options_ended && looks_like_option(arg)) {
            // The index returned is the last one taken, so the loop's own ++i moves on to the
            // first unread argument.
            i = take_option(i, argc, argv, rules, given);
        } else {
            given.problem = operand_problem(arg, rules, given.operands.size());
            given.operands.push_back(arg);
        }
    }
    const bool answers_only = given.help || given.version;
    if (given.problem.empty() && !answers_only && given.operands.size() < rules.fewest_operands)
        given.problem = rules.too_few_operands;
    return given;
}

std::vector<std::string> values_of(const scanned_arguments& given, const std::string& name) {
    std::vector<std::string> values;
    for (const given_option& option : given.options)
        if (option.name == name) values.push_back(option.value);
    return values;
}

bool has_option(const scanned_arguments& given, const std::string& name) {
    for (const given_option& option : given.options)
        if (option.name == name) return true;
    return false;
}

int report_bad_command_line(const std::string& program, const std::string& problem, const char* usage_line) {
    std::cerr << problem_line(program, problem) << "\n" << usage_line << std::flush;
    return exit_bad_command_line;
}

int print_version(const std::string& program, const std::string& version) {
    std::cout << program << " " << version << "\n";
    return exit_done;
}
