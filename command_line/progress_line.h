#pragma once
#include <chrono>
#include <cstddef>
#include <string>

// The line a long run shows on stderr while it works: once the work has
// taken progress_after, only where stderr is a terminal and not with
// --quiet, one line rewritten in place ("PROGRAM: what"), at most every
// progress_every, and cleared when the work ends, before anything else is
// printed.
constexpr std::chrono::milliseconds progress_after{500};
constexpr std::chrono::milliseconds progress_every{100};

struct progress_line {
    bool shown_here = false;  // a terminal, and not quiet
    std::string program;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point shown;
    std::size_t width = 0;  // of the line on the terminal, 0 when none is
};

// Starts the clock; shown only when on_terminal and not quiet.
progress_line start_progress(const std::string& program, bool quiet, bool on_terminal);

void put_progress(progress_line& line, const std::string& text);

// Clears the line, if one is shown.
void end_progress(progress_line& line);

// Tells what the work is at: what() gives the text, asked for only when the
// line is shown.
// A new step (at_once) is told as soon as the line is shown at all.
template <typename telling>
void show_progress(progress_line& line, const telling& what, bool at_once = false) {
    if (!line.shown_here) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - line.started < progress_after || (line.width > 0 && !at_once && now - line.shown < progress_every))
        return;
    line.shown = now;
    put_progress(line, what());
}
