#include "platform/display.h"

// Without a desktop the library's windowed driver cannot start; the run then
// goes on display-less, writing the same files without a preview. Where the
// answer is a plain no, the windowed attempt is skipped: it would only fail,
// after loading the library's driver modules (about a millisecond).
#ifdef _WIN32

#include <windows.h>

// A service or a build agent without a desktop runs in a window station that
// is not visible.
bool have_display() {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed) &&
           (flags.dwFlags & WSF_VISIBLE);
}

#else

#include <cstdlib>

bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

#endif
