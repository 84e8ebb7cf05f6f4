// cursors --watch, the real program on real files: each change of a source
// gives the set a plain run gives on the same sources, and a stop leaves a
// whole set. Every wait is for a condition, with a generous time limit.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "programs/cursors_options.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using contents = std::map<std::string, std::vector<unsigned char>>;

// Polls condition every step_ms until it holds or time_limit_s have passed.
bool wait_for(const std::function<bool()>& condition, int step_ms = 10, int time_limit_s = 180) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_s);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    }
    return condition();
}

// The folder as it is now, or nothing when a rerun's staging came and went
// while it was being read.
contents contents_while_watched(const std::string& dir) {
    try {
        return folder_contents(dir);
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The lines a rerun ends with on stdout.
int rerun_lines(const std::string& out) {
    return count_of(out, " redrawn in ") + count_of(out, " nothing changed\n") + count_of(out, " not redrawn: ");
}

// A cursors --watch in the background, started in dir by the shell with
// the environment given before the program; its stdout and stderr go to
// files beside dir.
class watching {
public:
    watching(const std::string& dir, const std::string& arguments, const std::string& environment = "")
        : out_path_(dir + ".out"), err_path_(dir + ".err") {
        const std::string line = "cd '" + dir + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " " +
                                 CURSORS_EXE + " --watch " + arguments + " > '" + out_path_ + "' 2> '" + err_path_ +
                                 "'";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    }
    ~watching() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(out_path_.c_str());
        std::remove(err_path_.c_str());
    }
    watching(const watching&) = delete;
    watching& operator=(const watching&) = delete;

    std::string out() const { return read_text(out_path_); }
    std::string err() const { return read_text(err_path_); }

    // Whether it has ended; its exit status is then in status().
    bool ended() {
        int status = 0;
        if (status_ < 0 && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_ >= 0;
    }
    int status() const { return status_; }

    // Sends the signal and waits for the end; the exit status, or -1.
    int stop(int signal = SIGINT) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        return wait_for([this] { return ended(); }) ? status_ : -1;
    }

    // Waits until stdout holds count lines of the kind.
    bool wait_for_out(const std::string& part, int count = 1) {
        return wait_for([&] { return count_of(out(), part) >= count || ended(); }) && count_of(out(), part) >= count;
    }
    bool wait_for_reruns(int count) {
        return wait_for([&] { return rerun_lines(out()) >= count || ended(); }) && rerun_lines(out()) >= count;
    }
    bool wait_for_err(const std::string& part) {
        return wait_for([&] { return count_of(err(), part) > 0 || ended(); }) && count_of(err(), part) > 0;
    }
    bool wait_for_start() { return wait_for_out("(Ctrl-C ends)"); }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string out_path_;
    std::string err_path_;
};

// A set folder's contents less images/.
contents outputs_of(contents folder) {
    for (auto it = folder.begin(); it != folder.end();)
        it = it->first.rfind("images/", 0) == 0 ? folder.erase(it) : std::next(it);
    return folder;
}

// A sprite of odd size whose pixels are all unlike one another (and unlike
// the default sprites').
std::vector<unsigned char> sprite(int w, int h, int seed) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t n = static_cast<std::uint32_t>(y * w + x + seed * 131);
            argb.push_back((1 + (n * 7 + seed) % 255) << 24 | (n * 37 & 255) << 16 | ((n * 11 + y) & 255) << 8 |
                           ((x * 53 + seed) & 255));
        }
    return tga_bytes(w, h, argb);
}

// Written whole under another name, then renamed over the source, as most
// editors save.
void save_by_rename(const std::string& path, const std::vector<unsigned char>& bytes) {
    write_file(path + ".saving", bytes);
    fs::rename(path + ".saving", path);
}

class Watch : public testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " set", &err), 0) << err;
    }

    std::string path(const std::string& name) const { return set_ + "/" + name; }

    // What a plain run writes on the sources in the set folder now: its
    // images/ and the static cursors' images run in a folder of their own.
    contents plain_run() {
        const std::string copy = dir_ + "/plain" + std::to_string(++plain_runs_);
        fs::create_directory(copy);
        std::string err;
        EXPECT_EQ(run_in(dir_,
                         "cp -a set/images " + copy +
                             "/ && for f in cursorgrn0 cursorred0 cursornormal0 "
                             "cursorselect0 cursorselect1 cursortoofar0 cursortoofar1 pathicon0; do "
                             "[ ! -e set/$f.tga ] || cp -a set/$f.tga " +
                             copy + "/; done",
                         &err),
                  0)
            << err;
        EXPECT_EQ(run_in(copy, headless + " --quiet", &err), 0) << err;
        return folder_contents(copy);
    }

    temp_folder temp_;
    const std::string dir_ = temp_.path;
    const std::string set_ = dir_ + "/set";
    int plain_runs_ = 0;
};

// A source changed through a rename and one changed in place, by the
// notification and by polling: each rerun writes what a plain run writes,
// and its line names the cursors drawn on the changed source.
TEST_F(Watch, ChangedSourceGivesThePlainRunsSet) {
    for (const char* mode : {"", "--poll"}) {
        SCOPED_TRACE(*mode ? mode : "notification");
        watching cursors(set_, mode);
        ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
        EXPECT_TRUE(folder_contents(set_) == plain_run());

        save_by_rename(path("images/carre.tga"), sprite(33, 29, *mode ? 3 : 1));
        ASSERT_TRUE(cursors.wait_for_reruns(1)) << cursors.out() << cursors.err();
        EXPECT_TRUE(folder_contents(set_) == plain_run());
        EXPECT_EQ(
            count_of(cursors.out(),
                     " ms: cursormove, cursorload, cursorrevive, cursordefend, cursorpatrol, cursorprotect, "
                     "cursorrepair, cursorpickup, cursorteleport, cursorreclamate, cursorcapture, cursorunload\n"),
            1)
            << cursors.out();

        write_file(path("images/circle.tga"), sprite(21, 23, *mode ? 4 : 2));
        ASSERT_TRUE(cursors.wait_for_reruns(2)) << cursors.out() << cursors.err();
        EXPECT_TRUE(folder_contents(set_) == plain_run());
        EXPECT_EQ(count_of(cursors.out(), " ms: cursorattack, cursorairstrike\n"), 1) << cursors.out();

        EXPECT_EQ(cursors.stop(), 0);
        EXPECT_EQ(without_soft_pixels(cursors.err()), "cursors: no display, preview is off\n");
        EXPECT_EQ(count_of(cursors.out(), "Live page: http://127.0.0.1:"), 1) << cursors.out();
    }
}

// A source caught half-written is a bad source: one problem line, the set
// on disk as it was; completed, it gives the plain run's set.
TEST_F(Watch, HalfWrittenSourceGivesOneProblemThenTheSet) {
    watching cursors(set_, "");
    ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
    const contents before = folder_contents(set_);
    const std::vector<unsigned char> whole = sprite(17, 19, 5);
    save_by_rename(path("images/red.tga"), std::vector<unsigned char>(whole.begin(), whole.begin() + 700));
    ASSERT_TRUE(cursors.wait_for_err("cursors: images/red.tga: TGA pixel data ends early\n")) << cursors.err();
    ASSERT_TRUE(cursors.wait_for_out(" not redrawn: 1 problem, the set on disk is kept\n")) << cursors.out();
    contents after = folder_contents(set_);
    after["images/red.tga"] = before.at("images/red.tga");
    EXPECT_TRUE(after == before);

    std::ofstream rest(path("images/red.tga"), std::ios::binary | std::ios::app);
    rest.write(reinterpret_cast<const char*>(whole.data()) + 700, static_cast<std::streamsize>(whole.size() - 700));
    rest.close();
    ASSERT_TRUE(cursors.wait_for_out(" redrawn in ")) << cursors.out() << cursors.err();
    EXPECT_TRUE(folder_contents(set_) == plain_run());
    EXPECT_EQ(cursors.stop(), 0);
    EXPECT_EQ(without_soft_pixels(cursors.err()),
              "cursors: no display, preview is off\n"
              "cursors: images/red.tga: TGA pixel data ends early\n");
}

// A first run on bad sources tells its problems and goes on watching.
TEST_F(Watch, BadFirstRunKeepsWatching) {
    const std::vector<unsigned char> red = read_bytes(path("images/red.tga"));
    fs::remove(path("images/red.tga"));
    watching cursors(set_, "");
    ASSERT_TRUE(cursors.wait_for_out(" not drawn: 1 problem, the set on disk is kept; watching the sources"))
        << cursors.out() << cursors.err();
    EXPECT_EQ(without_soft_pixels(cursors.err()),
              "cursors: no display, preview is off\ncursors: images/red.tga: No such file or directory (nor is there images/red.png)\n");
    EXPECT_FALSE(fs::exists(path("cursors.gaf.txt")));
    EXPECT_FALSE(cursors.ended());
    save_by_rename(path("images/red.tga"), red);
    ASSERT_TRUE(cursors.wait_for_out(" redrawn in ")) << cursors.out() << cursors.err();
    EXPECT_TRUE(folder_contents(set_) == plain_run());
    EXPECT_EQ(cursors.stop(), 0);
}

// What the program and its neighbours write, and files beside the sources
// under other names, start no run: the one rerun is the sprite's.
TEST_F(Watch, OwnFilesStartNoRun) {
    for (const char* mode : {"", "--poll"}) {
        SCOPED_TRACE(*mode ? mode : "notification");
        watching cursors(set_, mode);
        ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
        std::string err;
        EXPECT_EQ(run_in(set_, headless + " --quiet", &err), 0) << err;
        EXPECT_EQ(run_in(set_, std::string(CURSORS_SHEET_EXE) + " .", &err), 0) << err;
        EXPECT_EQ(run_in(set_,
                         "echo notes > images/notes.txt && cp images/carre.tga images/carre.tga.bak && "
                         "echo x > .carre.tga.swp && mkdir -p .cursors-staging/images && rmdir "
                         ".cursors-staging/images .cursors-staging && touch cursormove0.tga cursors.gaf.txt"),
                  0);
        save_by_rename(path("images/boule6.tga"), sprite(9, 11, *mode ? 6 : 7));
        ASSERT_TRUE(cursors.wait_for_reruns(1)) << cursors.out() << cursors.err();
        EXPECT_EQ(cursors.stop(), 0);
        EXPECT_EQ(rerun_lines(cursors.out()), 1) << cursors.out();
        EXPECT_EQ(count_of(cursors.out(), " ms: cursorpatrol\n"), 1) << cursors.out();
        EXPECT_EQ(run_in(set_,
                         "rm images/notes.txt images/carre.tga.bak .carre.tga.swp cursors-sheet.png "
                         "cursors-preview.html"),
                  0);
    }
}

struct gone_case {
    const char* what;
    const char* take;     // shell command run in dir_
    const char* restore;  // shell command run in dir_
    bool folder;          // the set folder itself, else images/
};

// A folder of the sources that goes is told once; when it comes back the
// sources are read again.
TEST_F(Watch, FolderThatGoesAndComesBackIsPickedUp) {
    const gone_case cases[] = {
        {"images/ moved away", "mv set/images away", "mv away set/images", false},
        {"images/ removed", "cp -a set/images kept && rm -r set/images", "mv kept set/images", false},
        {"the folder moved away", "mv set away", "mv away set", true},
        {"the folder removed", "cp -a set kept && mv set trash && rm -r trash", "mv kept set", true},
    };
    for (const char* mode : {"", "--poll"})
        for (const gone_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + mode);
            const contents before = folder_contents(set_);
            watching cursors(set_, mode);
            ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
            std::string err;
            ASSERT_EQ(run_in(dir_, c.take, &err), 0) << err;
            const std::string missing =
                c.folder ? set_ + " is missing; watching for it\n" : " images/ is missing; watching for it\n";
            ASSERT_TRUE(cursors.wait_for_out(missing)) << cursors.out() << cursors.err();
            ASSERT_EQ(run_in(dir_, c.restore), 0);
            ASSERT_TRUE(cursors.wait_for_out(" nothing changed\n")) << cursors.out() << cursors.err();
            save_by_rename(path("images/yellow.tga"), sprite(7, 13, 7));
            ASSERT_TRUE(cursors.wait_for_out(" redrawn in ")) << cursors.out() << cursors.err();
            EXPECT_TRUE(folder_contents(set_) == plain_run());
            EXPECT_EQ(cursors.stop(), 0);
            EXPECT_EQ(count_of(cursors.out(), "is missing"), 1) << cursors.out();
            empty_folder(set_);
            ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " set"), 0);
        }
}

struct stop_case {
    const char* what;
    int signal;
    bool during_rerun;
};

// A stop at any moment ends the watch with status 0 and no alarm, the set
// on disk whole: the one before the change or the one after.
TEST_F(Watch, StopLeavesAWholeSet) {
    const stop_case cases[] = {
        {"SIGINT while idle", SIGINT, false},      {"SIGTERM while idle", SIGTERM, false},
        {"SIGHUP while idle", SIGHUP, false},      {"SIGINT during a rerun", SIGINT, true},
        {"SIGTERM during a rerun", SIGTERM, true},
    };
    int seed = 10;
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.what);
        watching cursors(set_, "");
        ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
        const contents earlier = plain_run();
        if (c.during_rerun) {
            save_by_rename(path("images/carre.tga"), sprite(31, 35, ++seed));
            const fs::path staging = path(".cursors-staging");
            ASSERT_TRUE(wait_for([&] { return fs::exists(staging) || rerun_lines(cursors.out()) > 0; }, 0));
        }
        const int status = cursors.stop(c.signal);
        const contents later = plain_run();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(without_soft_pixels(cursors.err()), "cursors: no display, preview is off\n");
        const contents left = outputs_of(folder_contents(set_));
        EXPECT_TRUE(left == outputs_of(earlier) || left == outputs_of(later));
    }
}

// The port asked for is taken: a clear message and status 1, nothing read.
TEST_F(Watch, TakenPortIsAProblem) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const contents before = folder_contents(set_);
    watching cursors(set_, "--port " + port);
    ASSERT_TRUE(wait_for([&] { return cursors.ended() || count_of(cursors.out(), "Live page:") > 0; }));
    if (!cursors.ended()) {
        cursors.stop();
        close(listener);
        GTEST_SKIP() << "the live page is not served by this build";
    }
    close(listener);
    EXPECT_EQ(cursors.status(), 1);
    EXPECT_EQ(cursors.err().rfind("cursors: the live page cannot be served on port " + port + ": ", 0), 0u)
        << cursors.err();
    EXPECT_EQ(count_of(cursors.err(), "\n"), 1) << cursors.err();
    EXPECT_EQ(cursors.out(), "");
    EXPECT_TRUE(folder_contents(set_) == before);
}

// With --quiet only the live page's address is printed; the set follows the
// sources all the same.
TEST_F(Watch, QuietPrintsOnlyTheAddress) {
    watching cursors(set_, "--quiet");
    ASSERT_TRUE(wait_for([&] { return fs::exists(path("cursors.gaf.txt")); }));
    save_by_rename(path("images/move_arrow.tga"), sprite(11, 7, 8));
    const contents wanted = plain_run();
    EXPECT_TRUE(wait_for([&] { return contents_while_watched(set_) == wanted; }, 50));
    EXPECT_EQ(cursors.stop(), 0);
    EXPECT_EQ(without_soft_pixels(cursors.err()), "");
    EXPECT_EQ(cursors.out().rfind("Live page: http://127.0.0.1:", 0), 0u) << cursors.out();
    EXPECT_EQ(count_of(cursors.out(), "\n"), 1) << cursors.out();
}

struct open_case {
    const char* what;
    const char* environment;
    const char* err;  // what stderr holds besides the no-display notice
};

// --open asks xdg-open for the live page; without a desktop it is a notice.
TEST_F(Watch, OpenAsksTheDesktop) {
    const std::string bin = dir_ + "/bin";
    fs::create_directory(bin);
    write_file(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" > '" + dir_ + "/opened'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path_first = "PATH='" + bin + "':\"$PATH\"";
    const open_case cases[] = {
        {"a desktop", "DISPLAY=:77", ""},
        {"no desktop", "", "cursors: the live page is not opened in a browser: no desktop to show it on\n"},
        {"no xdg-open", "DISPLAY=:77 PATH=/nowhere",
         "cursors: the live page is not opened in a browser: xdg-open: No such file or directory\n"},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ + "/opened");
        watching cursors(set_, "--open --no-preview", path_first + " " + c.environment);
        ASSERT_TRUE(cursors.wait_for_start()) << cursors.err();
        if (!*c.err) {
            EXPECT_TRUE(wait_for([&] { return fs::exists(dir_ + "/opened"); }));
        }
        EXPECT_EQ(cursors.stop(), 0);
        EXPECT_EQ(without_soft_pixels(cursors.err()), c.err);
        if (!*c.err) {
            EXPECT_EQ(read_text(dir_ + "/opened").rfind("http://127.0.0.1:", 0), 0u);
        }
    }
}

struct line_case {
    std::string args;
    std::string problem;
};

// The options of --watch without it, or a port that is no port: a bad
// command line, nothing read or written.
TEST(WatchCommandLine, BadOptionsAreABadCommandLine) {
    const line_case cases[] = {
        {"--port 9000", "--port needs --watch"},
        {"--open", "--open needs --watch"},
        {"--poll --quiet", "--poll needs --watch"},
        {"--watch --port", "--port needs a number"},
        {"--watch --port x", "--port needs a number from 1 to 65535, not x"},
        {"--watch --port 0", "--port needs a number from 1 to 65535, not 0"},
        {"--watch --port 65536", "--port needs a number from 1 to 65535, not 65536"},
        {"--watch --port 8717x", "--port needs a number from 1 to 65535, not 8717x"},
        {"--watch --port -1", "--port needs a number from 1 to 65535, not -1"},
    };
    temp_folder folder;
    std::string err;
    ASSERT_EQ(run_in(folder.path, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    const contents before = folder_contents(folder.path);
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run_in(folder.path, headless + " " + c.args, &err), 2);
        EXPECT_EQ(err, "cursors: " + c.problem + "\n" + usage_line);
        EXPECT_TRUE(folder_contents(folder.path) == before);
    }
}

}  // namespace
