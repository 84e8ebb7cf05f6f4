#pragma once
#include <memory>
#include <string>

// Asks the desktop to show address in its browser (xdg-open on Linux, the
// shell on Windows) and does not wait for it. What became of the asking is
// told later: the opener may take its time, or never end while the
// browser it started runs.
struct browser_opening;
std::shared_ptr<browser_opening> open_in_browser(const std::string& address);

// Why the page is not shown, once that is known: no desktop, no program to
// ask, an opener that ended with an error. "" while the opener runs and when
// it ended well.
std::string opening_problem(const browser_opening& opening);

// Whether the opener has ended (or never started).
bool opening_done(const browser_opening& opening);
