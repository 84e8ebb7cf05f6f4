// The Windows build under Wine against the Linux build: on the same sources
// both write the same files, byte for byte, draw the same sheet and give the
// same messages. Run by scripts/test-windows.sh, which builds the Windows
// programs and names them and the Wine prefixes in the environment:
//   CURSORS_WINDOWS_BUILD   folder of cursors.exe, cursors-sheet.exe and
//                           cursors-starter.exe
//   CURSORS_WINE_HEADLESS   Wine prefix for runs without a display
//   CURSORS_WINE_WINDOWED   Wine prefix for runs under Xvfb
// Without them every test here is skipped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "png_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string in_quotes(const std::string& s) { return "'" + s + "'"; }

// Wine under the C locale cuts each argument to 7 bits.
const std::string wine_locale = "LC_ALL=C.UTF-8 ";

std::string linux_headless(const std::string& program) { return "env -u DISPLAY " + program; }

std::string wine_headless(const std::string& program) {
    return "env -u DISPLAY " + wine_locale + "WINEDEBUG=-all WINEPREFIX=" + in_quotes(env("CURSORS_WINE_HEADLESS")) + " wine " +
           in_quotes(env("CURSORS_WINDOWS_BUILD") + "/" + program + ".exe");
}

// Its own X server for each run, looked for from a number of this process's
// own (xvfb-run -a alone starts at 99 and can race another xvfb-run there);
// the Wine server of the prefix ends before the X server does.
std::string wine_windowed(const std::string& program) {
    const std::string prefix = in_quotes(env("CURSORS_WINE_WINDOWED"));
    const std::string server = "-a -n " + std::to_string(200 + getpid() % 700) + " -s '-screen 0 1024x768x24'";
    return "xvfb-run " + server + " sh -c \"" + wine_locale + "WINEDEBUG=-all WINEPREFIX=" + prefix + " wine " +
           in_quotes(env("CURSORS_WINDOWS_BUILD") + "/" + program + ".exe") + "; s=\\$?; WINEPREFIX=" + prefix +
           " wineserver -k; WINEPREFIX=" + prefix + " wineserver -w; exit \\$s\"";
}

// text with each CR LF made LF.
std::string without_cr(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    return lines;
}

// Runs a Windows program as run_in does, or as run_capture with out. Its
// stdout and stderr are in text mode, where Windows ends each line with
// CR LF; the text of the lines must be Linux's.
int run_windows(const std::string& dir, const std::string& command, std::string* err, std::string* out = nullptr) {
    const int status = out ? run_capture(dir, command, out, err) : run_in(dir, command, err);
    *err = without_cr(*err);
    if (out) *out = without_cr(*out);
    return status;
}

// The text a terminal shows of what was written to it: its control
// sequences gone (a move of N columns to the right as N spaces, as Wine's
// console writes some spaces), and no carriage returns.
std::string screen_text(const std::string& written) {
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written.compare(i, 2, "\x1b[") == 0) {
            std::size_t end = i + 2;
            while (end < written.size() && (written[end] < 0x40 || written[end] > 0x7e)) ++end;
            if (end < written.size() && written[end] == 'C')
                text.append(std::max(1, std::atoi(written.substr(i + 2, end - i - 2).c_str())), ' ');
            i = end;
        } else if (written.compare(i, 2, "\x1b]") == 0) {
            i = written.find('\a', i);
            if (i == std::string::npos) break;
        } else if (written[i] != '\r') {
            text += written[i];
        }
    }
    return text;
}

// Runs a shell command line in dir with a terminal for its console, as a
// user at a terminal runs it (one wide enough for any line), within 300 s; returns the exit status, and
// what the terminal shows in screen.
int run_on_console(const std::string& dir, const std::string& command, std::string* screen) {
    const std::string line = "cd '" + dir + "' && timeout 300 " + command;
    int terminal = -1;
    winsize wide{50, 1000, 0, 0};  // no line of a message is wrapped
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &wide);
    if (child < 0) return -1;
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Read while it runs (a full terminal would stop it), and what it left
    // there once it has ended: a process it started may keep the terminal.
    std::string written;
    int status = 0;
    bool ended = false;
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        const int events = poll(&ready, 1, ended ? 0 : 100);
        char buffer[4096];
        const ssize_t got = events > 0 ? read(terminal, buffer, sizeof buffer) : 0;
        if (got > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (ended || got < 0) break;
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) waitpid(child, &status, 0);
    close(terminal);
    *screen = screen_text(written);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines of text that are not empty, sorted.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (end > from) lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every regular file directly in dir, by name.
std::map<std::string, std::vector<unsigned char>> files_in(const std::string& dir) {
    std::map<std::string, std::vector<unsigned char>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files[entry.path().filename().string()] = read_bytes(entry.path().string());
    return files;
}

// Names of the files that differ between a and b, or that only one has.
std::vector<std::string> differences(const std::string& a, const std::string& b) {
    const auto fa = files_in(a);
    const auto fb = files_in(b);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fa)
        if (!fb.count(name) || fb.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : fb)
        if (!fa.count(name)) names.push_back(name);
    return names;
}

using pixel_rule = std::uint32_t (*)(int k, int x, int y);

struct sprite_set {
    const char* what;
    int (*width)(int k);
    int (*height)(int k);
    pixel_rule pixel;
    bool png = false;  // every source a PNG, of several kinds, in place of the TGA
};

// Colour from the position and the source's index, alpha never 0: no two
// pixels of a source alike.
std::uint32_t distinct(int k, int x, int y) {
    return (1u + (x * 31 + y * 17 + k) % 255) << 24 | (k * 11 & 255) << 16 | (x * 8 & 255) << 8 | (y * 8 & 255);
}

// The edge values of alpha, and the library's mask colour, planted among
// distinct pixels.
std::uint32_t planted(int k, int x, int y) {
    const std::uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
    const int n = x * 7 + y * 3 + k;
    if (n % 5 == 0) return 0x00ff00ffu;
    if (n % 5 == 1) return 0xffff00ffu;
    return alphas[n % 6] << 24 | (distinct(k, x, y) & 0xffffff);
}

const sprite_set sprite_sets[] = {
    {"1 x 1 (blue 1 x 2)", [](int) { return 1; }, [](int k) { return k == 2 ? 2 : 1; }, distinct},
    {"2 x 2", [](int) { return 2; }, [](int) { return 2; }, distinct},
    {"odd, unequal sizes", [](int k) { return 3 + k * 7 % 23; }, [](int k) { return 2 + k * 5 % 19; }, distinct},
    {"planted alpha", [](int k) { return 2 + k % 4; }, [](int k) { return 3 + k % 3; }, planted},
    {"hourglass larger than the canvas", [](int k) { return k == 12 ? 131 : 3 + k % 2; },
     [](int k) { return k == 12 ? 140 : 2 + k % 3; }, distinct},
    {"PNG sources", [](int k) { return 2 + k * 5 % 13; }, [](int k) { return 2 + k * 3 % 11; }, planted, true},
};

void write_sprite_set(const std::string& dir, const sprite_set& set) {
    fs::create_directories(dir + "/images");
    for (int k = 0; k < 22; ++k) {
        const int w = set.width(k);
        const int h = set.height(k);
        std::vector<std::uint32_t> argb;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) argb.push_back(set.pixel(k, x, y));
        const png_kind kinds[] = {png_kind::rgba8, png_kind::rgba16, png_kind::rgba8_interlaced, png_kind::grey_alpha8,
                                  png_kind::grey_alpha16};
        if (set.png)
            write_file(dir + "/images/" + source_names[k] + ".png", png_bytes(w, h, argb, kinds[k % 5]));
        else
            write_file(dir + "/images/" + source_names[k] + ".tga", tga_bytes(w, h, argb));
    }
}

class WindowsBuild : public testing::Test {
protected:
    void SetUp() override {
        if (env("CURSORS_WINDOWS_BUILD").empty()) GTEST_SKIP() << "no Windows build named (scripts/test-windows.sh)";
    }

    // A copy of folder from in a new folder to.
    std::string copy(const std::string& from, const std::string& to) {
        const std::string path = dir_ + "/" + to;
        fs::copy(from, path, fs::copy_options::recursive);
        return path;
    }

    // The sources of each set, in a folder of its own: the default sprites
    // (with the images of the static cursors) and the fixture sets.
    std::vector<std::pair<std::string, std::string>> source_folders() {
        std::vector<std::pair<std::string, std::string>> folders;
        const std::string defaults = dir_ + "/default";
        std::string err;
        EXPECT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " default", &err), 0) << err;
        folders.emplace_back("default sprites", defaults);
        int n = 0;
        for (const sprite_set& set : sprite_sets) {
            const std::string folder = dir_ + "/set" + std::to_string(n++);
            write_sprite_set(folder, set);
            folders.emplace_back(set.what, folder);
        }
        return folders;
    }

    // Runs the Linux build headless and the Windows build headless or
    // windowed on copies of sources; both must succeed with the same files
    // and the same notices, less the no-display notice when windowed. Gives
    // the Linux output folder.
    std::string expect_same_run(const std::string& what, const std::string& sources, bool windowed) {
        SCOPED_TRACE(what);
        const std::string name = fs::path(sources).filename().string();
        const std::string on_linux = copy(sources, name + "-linux");
        const std::string on_windows = copy(sources, name + "-windows-" + std::to_string(++runs_));
        std::string linux_err;
        std::string windows_err;
        EXPECT_EQ(run_in(on_linux, linux_headless(CURSORS_EXE), &linux_err), 0) << linux_err;
        EXPECT_EQ(run_windows(on_windows, (windowed ? wine_windowed : wine_headless)("cursors"), &windows_err), 0)
            << windows_err;
        const std::string no_display = "cursors: no display, preview is off\n";
        EXPECT_EQ(linux_err.substr(0, no_display.size()), no_display);
        EXPECT_EQ(windows_err, windowed ? linux_err.substr(no_display.size()) : linux_err);
        EXPECT_EQ(differences(on_linux, on_windows), std::vector<std::string>{});
        const std::string description = read_text(on_windows + "/cursors.gaf.txt");
        EXPECT_EQ(description.find('\r'), std::string::npos) << "a CR in cursors.gaf.txt";
        EXPECT_GT(files_in(on_windows).size(), 190u);
        return on_linux;
    }

    temp_folder temp_;
    const std::string dir_ = temp_.path;
    int runs_ = 0;
};

TEST_F(WindowsBuild, HeadlessRunWritesTheLinuxBytes) {
    for (const auto& [what, folder] : source_folders())
        expect_same_run(what, folder, false);
}

// The preview window opens (no no-display notice) and changes no byte.
TEST_F(WindowsBuild, WindowedRunWritesTheLinuxBytes) {
    for (const auto& [what, folder] : source_folders()) expect_same_run(what, folder, true);
}

// The sheet and the preview page, also drawn over earlier ones (which
// Windows renames over only when told to).
TEST_F(WindowsBuild, SheetAndPageAreLinuxs) {
    for (const auto& [what, folder] : source_folders()) {
        const std::string output = expect_same_run(what, folder, false);
        SCOPED_TRACE(what);
        // Only the default folder holds the static cursors' images; the
        // others give the sheet placeholders, a line each and status 3.
        const int status = what == "default sprites" ? 0 : 3;
        std::string linux_err;
        std::string windows_err;
        EXPECT_EQ(run_in(output, linux_headless(CURSORS_SHEET_EXE) + " . -o linux.png -o linux.html", &linux_err),
                  status);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(run_windows(output, wine_headless("cursors-sheet") + " . -o windows.png -o windows.html",
                                  &windows_err),
                      status);
            EXPECT_EQ(windows_err, linux_err);
            for (const char* ending : {".png", ".html"}) {
                EXPECT_FALSE(read_bytes(output + "/linux" + ending).empty());
                EXPECT_EQ(read_bytes(output + "/windows" + ending), read_bytes(output + "/linux" + ending)) << ending;
                write_file(output + "/windows" + ending, std::string("earlier output"));
            }
        }
        for (const auto& [name, bytes] : files_in(output))
            EXPECT_TRUE(name.rfind("windows", 0) != 0 || name == "windows.png" || name == "windows.html") << name;
    }
}

TEST_F(WindowsBuild, StarterWritesTheLinuxSprites) {
    std::string linux_err;
    std::string windows_err;
    EXPECT_EQ(run_in(dir_, linux_headless(CURSORS_STARTER_EXE) + " linux", &linux_err), 0) << linux_err;
    EXPECT_EQ(run_windows(dir_, wine_headless("cursors-starter") + " windows", &windows_err), 0) << windows_err;
    EXPECT_EQ(windows_err, linux_err);
    EXPECT_EQ(differences(dir_ + "/linux", dir_ + "/windows"), std::vector<std::string>{});
    EXPECT_EQ(differences(dir_ + "/linux/images", dir_ + "/windows/images"), std::vector<std::string>{});
    EXPECT_EQ(files_in(dir_ + "/linux/images").size(), 22u);
}

// Each command the starter prints, pasted into the console where it was
// run, does its work on the set it wrote, whatever the folder's name: the
// programs found by their .exe names on the PATH.
TEST_F(WindowsBuild, StarterPrintsCommandsThatRunPastedIntoTheConsole) {
    const std::string name = "my set & (1)'s 100%";
    fs::create_directories(dir_ + "/in");
    std::string out, err;
    write_file(dir_ + "/name", "..\\" + name);
    ASSERT_EQ(run_windows(dir_ + "/in", wine_headless("cursors-starter") + " \"$(cat ../name)\"", &err, &out), 0) << err;
    std::vector<std::string> lines;
    const std::regex next_line("(?:Next:|     ) (.*)   \\([^\\n]*\\)\\n");
    for (std::sregex_iterator it(out.begin(), out.end(), next_line), end; it != end; ++it) lines.push_back((*it)[1]);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0], "cursors.exe \"..\\" + name + "\"");
    EXPECT_EQ(lines[2], "cursors-sheet.exe \"..\\" + name + "\"");
    std::string build = env("CURSORS_WINDOWS_BUILD");
    std::replace(build.begin(), build.end(), '/', '\\');
    const auto paste = [&](const std::string& line) {
        write_file(dir_ + "/pasted.txt", line + "\r\n");
        return run_windows(dir_ + "/in", "env -u DISPLAY " + wine_locale + "WINEDEBUG=-all WINEPREFIX=" +
                                             in_quotes(env("CURSORS_WINE_HEADLESS")) + " WINEPATH=" +
                                             in_quotes("Z:" + build) + " wine cmd < ../pasted.txt",
                           &err, &out);
    };
    paste(lines[0]);
    const std::string set = dir_ + "/" + name;
    EXPECT_GT(files_in(set).size(), 190u) << out << err;
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    write_file(dir_ + "/set", set);
    EXPECT_EQ(run_in(dir_, "sh -c 'cd \"$(cat set)\" && sha256sum --quiet --strict -c \"$0\"' " + in_quotes(sums), &err), 0)
        << err;
    paste(lines[2]);
    EXPECT_FALSE(read_bytes(set + "/cursors-sheet.png").empty()) << out << err;
}

// The mistakes the programs name, and the options that mend them, as on
// Linux: the same lines, statuses and files.
TEST_F(WindowsBuild, MistakesAndTheirMendsAreLinuxs) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " set", &err), 0) << err;
    ASSERT_EQ(run_in(dir_ + "/set", linux_headless(CURSORS_EXE) + " --quiet", &err), 0) << err;
    struct step {
        const char* what;
        const char* change;   // shell, in the copy of the set, before both runs
        const char* where;    // where they run, below the copy
        const char* program;
        const char* args;
    } steps[] = {
        {"an editor's copy", "mv images/yellow.tga 'images/yellow copy.tga'", ".", "cursors", ""},
        {"run in images/", "true", "images", "cursors", ""},
        {"the sheet given images/", "true", ".", "cursors-sheet", "images"},
        {"a static image in images/, stale frames removed, a dependency file",
         "cp cursorred0.tga images/ && touch cursorteleport96.tga cursorteleport97.tga cursormove8.tga", ".",
         "cursors", "--remove-stale --depfile deps.d"},
        {"a sprite put back", "rm images/blue.tga cursorgrn0.tga", "..", "cursors-starter", "--restore blue cursorgrn0 c"},
        {"a sprite in the way", "true", "..", "cursors-starter", "--restore blue c"},
    };
    int n = 0;
    for (const step& c : steps) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        std::string linux_out, linux_err, windows_out, windows_err;
        fs::create_directories(dir_ + "/linux" + tag);
        fs::create_directories(dir_ + "/windows" + tag);
        const std::string on_linux = copy(dir_ + "/set", "linux" + tag + "/c");
        const std::string on_windows = copy(dir_ + "/set", "windows" + tag + "/c");
        ASSERT_EQ(run_in(on_linux, c.change), 0);
        ASSERT_EQ(run_in(on_windows, c.change), 0);
        const std::string linux_program = c.program == std::string("cursors")         ? CURSORS_EXE
                                          : c.program == std::string("cursors-sheet") ? CURSORS_SHEET_EXE
                                                                                       : CURSORS_STARTER_EXE;
        const int status = run_capture(on_linux + "/" + c.where, linux_headless(linux_program) + " " + c.args,
                                       &linux_out, &linux_err);
        EXPECT_EQ(run_windows(on_windows + "/" + c.where, wine_headless(c.program) + " " + c.args, &windows_err,
                              &windows_out),
                  status);
        // The commands printed name the programs by their .exe names there.
        const std::regex exe_name("(cursors[-a-z]*)\\.exe");
        EXPECT_EQ(std::regex_replace(windows_err, exe_name, "$1"), linux_err);
        const std::string windows_words = std::regex_replace(windows_out, exe_name, "$1");
        EXPECT_EQ(std::regex_replace(windows_words, std::regex("\\([0-9]+ ms\\)"), ""),
                  std::regex_replace(linux_out, std::regex("\\([0-9]+ ms\\)"), ""));
        EXPECT_EQ(differences(on_linux, on_windows), std::vector<std::string>{});
        EXPECT_EQ(differences(on_linux + "/images", on_windows + "/images"), std::vector<std::string>{});
    }
}

// The same message and status, and the earlier run's files as they were.
TEST_F(WindowsBuild, BadSourceGivesTheLinuxMessage) {
    const std::string sources = dir_ + "/sources";
    write_sprite_set(sources, sprite_sets[2]);
    std::string err;
    ASSERT_EQ(run_in(sources, linux_headless(CURSORS_EXE), &err), 0) << err;
    int n = 0;
    for (const bad_source& c : bad_sources) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        const std::string on_linux = copy(sources, "linux" + tag);
        const std::string on_windows = copy(sources, "windows" + tag);
        const std::string earlier = copy(sources, "earlier" + tag);
        ASSERT_EQ(run_in(on_linux, c.spoil), 0);
        ASSERT_EQ(run_in(on_windows, c.spoil), 0);
        std::string linux_err;
        std::string windows_err;
        EXPECT_EQ(run_in(on_linux, linux_headless(CURSORS_EXE), &linux_err), 1);
        EXPECT_EQ(run_windows(on_windows, wine_headless("cursors"), &windows_err), 1);
        EXPECT_EQ(linux_err, std::string("cursors: no display, preview is off\n") + c.message);
        EXPECT_EQ(windows_err, linux_err);
        EXPECT_EQ(differences(earlier, on_windows), std::vector<std::string>{});
    }
    // A PNG source without transparency, and a truncated one, in place of the TGA.
    for (const bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated PNG" : "PNG without alpha");
        const std::string tag = std::to_string(n++);
        std::vector<unsigned char> png = png_bytes(3, 2, {0xff102030, 0xff405060, 0xff708090, 0xffa0b0c0, 0xffd0e0f0, 0xff0a0b0c},
                                                   truncated ? png_kind::rgba8 : png_kind::rgb8);
        if (truncated) png.resize(png.size() / 2);
        std::string linux_err;
        std::string windows_err;
        for (const char* side : {"linux", "windows"}) {
            const std::string folder = copy(sources, side + tag);
            fs::remove(folder + "/images/red.tga");
            write_file(folder + "/images/red.png", png);
        }
        EXPECT_EQ(run_in(dir_ + "/linux" + tag, linux_headless(CURSORS_EXE), &linux_err), 1);
        EXPECT_EQ(run_windows(dir_ + "/windows" + tag, wine_headless("cursors"), &windows_err), 1);
        EXPECT_NE(linux_err.find("cursors: images/red.png: "), std::string::npos) << linux_err;
        EXPECT_EQ(windows_err, linux_err);
    }
}

struct folder_message {
    const char* program;
    std::string args;
    int status;
};

// The Linux build of the program named.
std::string linux_program(const std::string& name) {
    return name == "cursors" ? CURSORS_EXE : name == "cursors-sheet" ? CURSORS_SHEET_EXE : CURSORS_STARTER_EXE;
}

// A folder named outside ASCII and outside the old Windows code pages: the
// three programs take it from the command line, write into it what the
// Linux build writes, and name it intact in their messages.
TEST_F(WindowsBuild, FolderNamedOutsideTheCodePageWorksAsOnLinux) {
    const std::string set = "Josée Łódź set";
    const std::string on_linux = dir_ + "/linux";
    const std::string on_windows = dir_ + "/windows";
    fs::create_directory(on_linux);
    fs::create_directory(on_windows);
    std::string linux_out, linux_err, windows_out, windows_err;
    EXPECT_EQ(run_capture(on_linux, linux_headless(CURSORS_STARTER_EXE) + " " + in_quotes(set), &linux_out, &linux_err),
              0) << linux_err;
    EXPECT_EQ(run_windows(on_windows, wine_headless("cursors-starter") + " " + in_quotes(set), &windows_err, &windows_out),
              0) << windows_err;
    EXPECT_NE(linux_out.find("into " + set + "/images/"), std::string::npos) << linux_out;
    // The same words, less the commands it suggests: each quoted for its own shell.
    EXPECT_EQ(windows_out.substr(0, windows_out.find('\n')), linux_out.substr(0, linux_out.find('\n')));
    EXPECT_NE(windows_out.find("Next: cursors.exe \"" + set + "\"   "), std::string::npos) << windows_out;
    EXPECT_EQ(windows_err, linux_err);
    EXPECT_EQ(files_in(on_windows + "/" + set + "/images").size(), 22u);
    EXPECT_EQ(differences(on_linux + "/" + set + "/images", on_windows + "/" + set + "/images"),
              std::vector<std::string>{});

    EXPECT_EQ(run_in(on_linux, linux_headless(CURSORS_EXE) + " -C " + in_quotes(set), &linux_err), 0) << linux_err;
    EXPECT_EQ(run_windows(on_windows, wine_headless("cursors") + " -C " + in_quotes(set), &windows_err), 0)
        << windows_err;
    EXPECT_EQ(windows_err, linux_err);
    EXPECT_GT(files_in(on_windows + "/" + set).size(), 190u);
    EXPECT_EQ(differences(on_linux + "/" + set, on_windows + "/" + set), std::vector<std::string>{});

    EXPECT_EQ(run_in(on_linux, linux_headless(CURSORS_SHEET_EXE) + " " + in_quotes(set), &linux_err), 0) << linux_err;
    EXPECT_EQ(run_windows(on_windows, wine_headless("cursors-sheet") + " " + in_quotes(set), &windows_err), 0)
        << windows_err;
    EXPECT_EQ(windows_err, linux_err);
    for (const char* output : {"/cursors-sheet.png", "/cursors-preview.html"}) {
        EXPECT_FALSE(read_bytes(on_linux + "/" + set + output).empty()) << output;
        EXPECT_EQ(read_bytes(on_windows + "/" + set + output), read_bytes(on_linux + "/" + set + output)) << output;
    }

    for (const std::string& side : {on_linux, on_windows})
        write_file(side + "/" + set + "/cursorgrn0.tga", std::string("not a TGA file, 33 bytes of text\n"));
    const folder_message cases[] = {
        {"cursors-starter", in_quotes(set), 1},
        {"cursors-sheet", in_quotes(set), 3},
        {"cursors", "-C " + in_quotes(set + "/none"), 1},
    };
    for (const folder_message& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(run_in(on_linux, linux_headless(linux_program(c.program)) + " " + c.args, &linux_err), c.status);
        EXPECT_EQ(run_windows(on_windows, wine_headless(c.program) + " " + c.args, &windows_err), c.status);
        EXPECT_NE(linux_err.find(std::string(c.program) + ": " + set + "/"), std::string::npos) << linux_err;
        EXPECT_EQ(windows_err, linux_err);
    }
}

// The same folder's name in the messages on a console, where Windows' C
// runtime passes text on in pieces: each program's lines on a console, on
// stdout and stderr, are the lines it writes into files (which the test
// above holds against Linux's), whole.
TEST_F(WindowsBuild, MessagesOnAConsoleNameTheFolderIntact) {
    const std::string set = "Josée Łódź set";
    const std::string into_files = dir_ + "/files";
    const std::string on_console = dir_ + "/console";
    std::string out, err;
    for (const std::string& side : {into_files, on_console}) {
        fs::create_directory(side);
        ASSERT_EQ(run_capture(side, linux_headless(CURSORS_STARTER_EXE) + " " + in_quotes(set), &out, &err), 0) << err;
        ASSERT_EQ(run_in(side, linux_headless(CURSORS_EXE) + " --quiet -C " + in_quotes(set), &err), 0) << err;
        fs::remove(side + "/" + set + "/cursorpatrol3.tga");
    }
    const folder_message cases[] = {
        {"cursors-sheet", in_quotes(set), 3},
        {"cursors", "-C " + in_quotes(set + "/none"), 1},
        {"cursors-starter", in_quotes("new " + set), 0},
    };
    for (const folder_message& c : cases) {
        SCOPED_TRACE(c.program);
        std::string files_out, files_err, screen;
        const std::string command = wine_headless(c.program) + " " + c.args;
        EXPECT_EQ(run_windows(into_files, command, &files_err, &files_out), c.status);
        EXPECT_NE((files_out + files_err).find(set + "/"), std::string::npos) << files_out << files_err;
        EXPECT_EQ(run_on_console(on_console, command, &screen), c.status);
        EXPECT_EQ(sorted_lines(screen), sorted_lines(files_out + files_err));
    }
}

struct target_fault {
    const char* what;
    const char* spoil;  // shell command run in the folder
    const char* message;
};

// A target that cannot be replaced: the same message, and nothing moved.
TEST_F(WindowsBuild, TargetThatCannotBeReplacedGivesTheLinuxMessage) {
    const target_fault cases[] = {
        {"read-only frame", "echo earlier > cursorpatrol3.tga && chmod 0444 cursorpatrol3.tga",
         "cursors: cursorpatrol3.tga: cannot be saved: Permission denied\n"},
        {"folder where a frame goes", "rm cursorteleport11.tga && mkdir cursorteleport11.tga && echo kept > cursorteleport11.tga/kept",
         "cursors: cursorteleport11.tga: cannot be saved: Is a directory\n"},
        {"folder where the description goes", "rm cursors.gaf.txt && mkdir cursors.gaf.txt",
         "cursors: cursors.gaf.txt: cannot be created: Is a directory\n"},
        {"read-only description", "echo earlier > cursors.gaf.txt && chmod 0444 cursors.gaf.txt",
         "cursors: cursors.gaf.txt: cannot be created: Permission denied\n"},
    };
    const std::string sources = dir_ + "/sources";
    write_sprite_set(sources, sprite_sets[2]);
    std::string err;
    ASSERT_EQ(run_in(sources, linux_headless(CURSORS_EXE), &err), 0) << err;
    int n = 0;
    for (const target_fault& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        const std::string on_linux = copy(sources, "linux" + tag);
        const std::string on_windows = copy(sources, "windows" + tag);
        ASSERT_EQ(run_in(on_linux, c.spoil), 0);
        ASSERT_EQ(run_in(on_windows, c.spoil), 0);
        const auto before = files_in(on_windows);
        std::string linux_err;
        std::string windows_err;
        EXPECT_EQ(run_in(on_linux, linux_headless(CURSORS_EXE), &linux_err), 1);
        EXPECT_EQ(run_windows(on_windows, wine_headless("cursors"), &windows_err), 1);
        EXPECT_EQ(linux_err.substr(linux_err.find('\n') + 1), c.message);
        EXPECT_EQ(windows_err, linux_err);
        EXPECT_EQ(files_in(on_windows), before);
        EXPECT_FALSE(fs::exists(on_windows + "/.cursors-staging"));
        EXPECT_FALSE(fs::exists(on_windows + "/.cursors-lock"));
    }
}

// A second run stops at once while a first one, stopped after it staged a
// frame, holds the folder's lock; the first then finishes its set.
TEST_F(WindowsBuild, SecondRunStopsWhileOneHoldsTheLock) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " linux", &err), 0) << err;
    ASSERT_EQ(run_in(dir_ + "/linux", linux_headless(CURSORS_EXE), &err), 0) << err;
    const std::string folder = copy(dir_ + "/linux", "windows");
    // A frame the first run has to rewrite: an unchanged one is not staged.
    write_file(folder + "/cursorrevive3.tga", std::string("earlier frame"));
    const std::string first = "sh -c '" + wine_headless("cursors") + " > /dev/null 2>&1 & echo $! > .pid; wait $!; echo $? > .status' &";
    ASSERT_EQ(std::system(("cd " + in_quotes(folder) + " && " + first).c_str()), 0);
    const auto staged = fs::path(folder) / ".cursors-staging" / "cursorrevive3.tga";
    for (int i = 0; i < 20000 && !fs::exists(staged); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t pid = static_cast<pid_t>(std::stol(read_text(folder + "/.pid")));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(fs::exists(staged)) << "the first run ended before it staged cursorrevive3.tga";
    std::string windows_err;
    const int second = run_windows(folder, wine_headless("cursors"), &windows_err);
    kill(pid, SIGCONT);
    for (int i = 0; i < 600 && !fs::exists(folder + "/.status"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(second, 1);
    // The folder as Windows names it; Wine shows the root as drive Z:.
    std::string windows_folder = "Z:" + folder;
    for (char& c : windows_folder)
        if (c == '/') c = '\\';
    EXPECT_EQ(windows_err, "cursors: " + windows_folder + ": another run of cursors is writing into this folder\n");
    EXPECT_EQ(read_text(folder + "/.status"), "0\n");
    EXPECT_EQ(differences(dir_ + "/linux", folder), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder + "/.cursors-staging"));
    EXPECT_FALSE(fs::exists(folder + "/.cursors-lock"));
}

// The record of the last commit, with Windows' file times and IDs: a run on
// an unchanged set leaves even the record as it is, and after a changed
// sprite and a removed frame the set is the Linux build's.
TEST_F(WindowsBuild, RecordOfTheLastCommitGivesTheLinuxBytes) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " linux", &err), 0) << err;
    const std::string folder = copy(dir_ + "/linux", "windows");
    ASSERT_EQ(run_windows(folder, wine_headless("cursors"), &err), 0) << err;
    // The outputs an hour older than the record the next run makes.
    ASSERT_EQ(run_in(folder, "touch -d '-1 hour' cursor*.tga cursors.gaf.txt"), 0);
    ASSERT_EQ(run_windows(folder, wine_headless("cursors"), &err), 0) << err;
    const std::string record = folder + "/" + last_commit_record;
    struct stat before {};
    ASSERT_EQ(lstat(record.c_str(), &before), 0);
    std::string out;
    ASSERT_EQ(run_windows(folder, wine_headless("cursors"), &err, &out), 0) << err;
    EXPECT_NE(out.find("every file as it was"), std::string::npos) << out;
    struct stat after {};
    ASSERT_EQ(lstat(record.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the record was written again";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the record was written again";
    for (const std::string& set : {dir_ + "/linux", folder})
        ASSERT_EQ(run_in(set, "cp images/circle.tga images/move_arrow.tga"), 0);
    ASSERT_EQ(run_in(folder, "rm cursorrepair5.tga"), 0);
    ASSERT_EQ(run_in(dir_ + "/linux", linux_headless(CURSORS_EXE), &err), 0) << err;
    ASSERT_EQ(run_windows(folder, wine_headless("cursors"), &err, &out), 0) << err;
    EXPECT_NE(out.find("34 of 287 files written"), std::string::npos) << out;
    EXPECT_EQ(differences(dir_ + "/linux", folder), std::vector<std::string>{});
}

// --watch: a sprite saved through a rename starts a rerun, whose frames are
// the Linux build's for that sprite; a Ctrl-C ends the watch with status 0.
// The body of GET path from 127.0.0.1:port with the server's own Host, or ""
// when the answer is not 200.
std::string http_get(int port, const std::string& path) {
    const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n";
        if (send(socket_fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t n; (n = recv(socket_fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
        }
    }
    close(socket_fd);
    const std::size_t body = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.1 200 ", 0) != 0 || body == std::string::npos) return "";
    return answer.substr(body + 4);
}

// A frame as a live set's data (GET /set.json) has it: its cursor and the
// content hash of its picture.
struct served_frame {
    std::string cursor;
    std::string hash;
};

// The frames of a live set's data by their files' names.
std::map<std::string, served_frame> served_frames(const std::string& set) {
    std::vector<std::string> hashes;
    std::smatch list;
    if (std::regex_search(set, list, std::regex("\"hashes\":\\[([^\\]]*)\\]"))) {
        const std::string text = list[1];
        const std::regex quoted("\"([0-9a-f]{16})\"");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
            hashes.push_back((*it)[1]);
    }
    std::map<std::string, served_frame> frames;
    std::string cursor;
    const std::regex part("\\{\"number\":\\d+,\"name\":\"([^\"]*)\"|\"file\":\"([^\"]*)\"[^{}]*\"image\":(\\d+)\\}");
    for (auto it = std::sregex_iterator(set.begin(), set.end(), part); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched) {
            cursor = (*it)[1];
            continue;
        }
        const std::size_t image = std::stoul((*it)[3]);
        frames[(*it)[2]] = {cursor, image < hashes.size() ? hashes[image] : ""};
    }
    return frames;
}

TEST_F(WindowsBuild, WatchRerunsAfterAChangedSprite) {
    const std::string sources = dir_ + "/sources";
    write_sprite_set(sources, sprite_sets[2]);
    const std::string on_linux = copy(sources, "linux");
    const std::string folder = copy(sources, "windows");
    const std::string watch = "sh -c '" + wine_headless("cursors") +
                              " --watch > .out 2> .err & echo $! > .pid; wait $!; echo $? > .status' &";
    ASSERT_EQ(std::system(("cd " + in_quotes(folder) + " && " + watch).c_str()), 0);
    const auto waited = [](const std::function<bool()>& condition) {
        for (int i = 0; i < 3000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return condition();
    };
    ASSERT_TRUE(waited([&] { return read_text(folder + "/.out").find("(Ctrl-C ends)") != std::string::npos; }))
        << read_text(folder + "/.out") << read_text(folder + "/.err");
    const pid_t pid = static_cast<pid_t>(std::stol(read_text(folder + "/.pid")));
    std::smatch live;
    const std::string out = read_text(folder + "/.out");
    ASSERT_TRUE(std::regex_search(out, live, std::regex("Live page: http://127\\.0\\.0\\.1:(\\d+)/"))) << out;
    const int port = std::stoi(live[1]);
    const std::map<std::string, served_frame> served_before = served_frames(http_get(port, "/set.json"));
    ASSERT_FALSE(served_before.empty());
    const std::string set_before = copy(folder, "before");

    std::vector<std::uint32_t> argb;
    for (int i = 0; i < 37 * 31; ++i) argb.push_back(distinct(40, i % 37, i / 37));
    const std::vector<unsigned char> square = tga_bytes(37, 31, argb);
    write_file(on_linux + "/images/carre.tga", square);
    std::string err;
    ASSERT_EQ(run_in(on_linux, linux_headless(CURSORS_EXE), &err), 0) << err;
    write_file(folder + "/images/carre.tga.saving", square);
    fs::rename(folder + "/images/carre.tga.saving", folder + "/images/carre.tga");
    EXPECT_TRUE(waited([&] { return differences(on_linux, folder).empty(); }))
        << read_text(folder + "/.out") << read_text(folder + "/.err");
    EXPECT_TRUE(waited([&] { return read_text(folder + "/.out").find(" redrawn in ") != std::string::npos; }));
    // The live page's server of the Windows program has the new set: each
    // frame file the rerun changed has a picture of a new content hash; the
    // cursors of no changed frame have the pictures they had.
    const std::map<std::string, served_frame> served = served_frames(http_get(port, "/set.json"));
    ASSERT_EQ(served.size(), served_before.size());
    std::set<std::string> changed_frames, changed_cursors;
    for (const std::string& name : differences(set_before, folder))
        if (served.count(name)) {
            changed_frames.insert(name);
            changed_cursors.insert(served.at(name).cursor);
        }
    EXPECT_FALSE(changed_frames.empty());
    int kept = 0;
    for (const auto& [name, frame] : served) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(served_before.count(name));
        EXPECT_EQ(frame.cursor, served_before.at(name).cursor);
        if (changed_frames.count(name)) {
            EXPECT_NE(frame.hash, served_before.at(name).hash);
        }
        if (!changed_cursors.count(frame.cursor)) {
            EXPECT_EQ(frame.hash, served_before.at(name).hash);
            ++kept;
        }
    }
    EXPECT_GT(kept, 0);

    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_TRUE(waited([&] { return fs::exists(folder + "/.status"); }));
    EXPECT_EQ(read_text(folder + "/.status"), "0\n");
    // The first run's notices, then the rerun's (the static cursors' images
    // are not in the fixture set), without the plain run's no-display
    // notice: a watch asks for no window.
    const std::string no_display = "cursors: no display, preview is off\n";
    ASSERT_EQ(err.substr(0, no_display.size()), no_display);
    const std::string notices = err.substr(no_display.size());
    EXPECT_EQ(without_cr(read_text(folder + "/.err")), notices + notices);
    EXPECT_EQ(differences(on_linux, folder), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder + "/.cursors-staging"));
}

}  // namespace
