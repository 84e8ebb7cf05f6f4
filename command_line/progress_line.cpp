#include "command_line/progress_line.h"

#include <iostream>

progress_line start_progress(const std::string& program, bool quiet, bool on_terminal) {
    progress_line line;
    line.shown_here = on_terminal && !quiet;
    line.program = program;
    line.started = std::chrono::steady_clock::now();
    return line;
}

// Written over the line before, the rest of that blanked out: a carriage
// return works on every terminal and console.
void put_progress(progress_line& line, const std::string& text) {
    const std::string shown = line.program + ": " + text;
    std::cerr << '\r' << shown;
    if (shown.size() < line.width) std::cerr << std::string(line.width - shown.size(), ' ') << '\r' << shown;
    std::cerr << std::flush;
    line.width = shown.size();
}

void end_progress(progress_line& line) {
    if (line.width == 0) return;
    std::cerr << '\r' << std::string(line.width, ' ') << '\r' << std::flush;
    line.width = 0;
}
