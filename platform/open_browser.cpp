/*
 * Hands an address to the desktop's opener, ShellExecuteW on Windows and a spawned xdg-open
 * elsewhere, and reports only whether that could be started. What goes wrong inside xdg-open
 * afterwards is not seen.
 */
#include "platform/open_browser.h"

#ifdef _WIN32

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/wide_text.h"

std::string open_in_browser(const std::string& address) {
    const std::wstring text = wide_text(address);
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number above 32 for success and an error code otherwise.
    return started > 32 ? "" : "the desktop has no program for it (error " + std::to_string(started) + ")";
}

#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

bool have_desktop() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

// xdg-open gets the signals this process holds back, in a process group of
// its own: a Ctrl-C meant for the program leaves the browser alone.
std::string open_in_browser(const std::string& address) {
    if (!have_desktop()) return "no desktop to show it on";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child neither reads this program's input nor mixes its own messages into the output.
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The mask and the group set above count only with these flags; without them the child would
    // inherit both from this process.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::string text = address;
    char program[] = "xdg-open";
    char* arguments[] = {program, text.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno.
    const int error = posix_spawnp(&pid, program, &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) return std::string("xdg-open: ") + std::strerror(error);
    // Someone must wait for the child, or it stays a zombie once it ends.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return "";
}

#endif
