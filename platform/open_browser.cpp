/*
 * Starts the desktop's opener for an address and hands back a shared record of how that went.
 * Outcomes known at once, such as a failed start, go into a record that has already ended. On
 * Linux a detached thread waits for the opener and fills the record in later, while the caller
 * asks for its state whenever it likes. A lock in the record guards what the two threads share.
 */
#include "platform/open_browser.h"

#include <mutex>

struct browser_opening {
    // Mutable, so that opening_ended can lock a record it only reads.
    mutable std::mutex lock;
    bool done = false;
    std::string problem;
};

namespace {

// Both fields change under one lock, so a reader never sees done without its problem.
void end_opening(browser_opening& opening, const std::string& problem) {
    const std::lock_guard<std::mutex> hold(opening.lock);
    opening.done = true;
    opening.problem = problem;
}

std::shared_ptr<browser_opening> ended_opening(const std::string& problem) {
    auto opening = std::make_shared<browser_opening>();
    end_opening(*opening, problem);
    return opening;
}

}  // namespace

opening_state opening_ended(const browser_opening& opening) {
    const std::lock_guard<std::mutex> hold(opening.lock);
    return {opening.done, opening.problem};
}

#ifdef _WIN32

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/wide_text.h"

std::shared_ptr<browser_opening> open_in_browser(const std::string& address) {
    const std::wstring text = wide_text(address);
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; a return of 2 becomes "(error 2)".
    return ended_opening(started > 32 ? "" : "the desktop has no program for it (error " + std::to_string(started) + ")");
}

#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

bool have_desktop() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no desktop.
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

// What xdg-open's end says, "" when it went well.
std::string ending_problem(int status) {
    // An exit status of 3 gives "xdg-open ended with status 3".
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "xdg-open ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    return "";
}

// xdg-open gets the signals this process holds back, in a process group of
// its own: a Ctrl-C meant for the program leaves the browser alone. A
// second thread waits for its end.
std::shared_ptr<browser_opening> open_in_browser(const std::string& address) {
    if (!have_desktop()) return ended_opening("no desktop to show it on");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptor 0 is opened for reading, 1 and 2 for writing, so the opener neither takes the
    // terminal's input nor prints on it.
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means a new group numbered as the child's own pid. Neither this nor the mask takes
    // effect without its flag below.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    // The argument list wants writable characters, hence a copy of the address.
    std::string text = address;
    char program[] = "xdg-open";
    char* arguments[] = {program, text.data(), nullptr};
    pid_t pid = 0;
    // The error is the return value, not errno; the p variant searches PATH.
    const int error = posix_spawnp(&pid, program, &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) return ended_opening(std::string("xdg-open: ") + std::strerror(error));
    auto opening = std::make_shared<browser_opening>();
    try {
        // The thread holds its own shared_ptr, so the record outlives a caller that has dropped
        // it. Waiting here also reaps the child, which would otherwise stay a zombie.
        std::thread([pid, opening] {
            int status = 0;
            end_opening(*opening, waitpid(pid, &status, 0) == pid ? ending_problem(status) : "");
        }).detach();
    } catch (const std::system_error&) {
        end_opening(*opening, "");  // not waited for: the system reaps it once the program has ended
    }
    return opening;
}

#endif
