#pragma once
#include <string>

// Asks the desktop to show address in its browser (xdg-open on Linux, the
// shell on Windows) and does not wait for it. "" when asked, else why not:
// no desktop, no program to ask.
std::string open_in_browser(const std::string& address);
