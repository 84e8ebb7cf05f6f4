#pragma once
#include <memory>
#include <string>

// Asks the desktop to show address in its browser (xdg-open on Linux, the
// shell on Windows) and does not wait for it. What became of the asking is
// told later: the opener may take its time, or never end while the
// browser it started runs.
struct browser_opening;
std::shared_ptr<browser_opening> open_in_browser(const std::string& address);

// Whether the opener has ended (or never started), and if so why the page
// is not shown: no desktop, no program to ask, an opener that ended with an
// error; "" when it went well.
struct opening_state {
    bool ended = false;
    std::string problem;
};
opening_state opening_ended(const browser_opening& opening);
