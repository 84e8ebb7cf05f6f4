// Times whole processes by their wall time, from posix_spawn to waitpid
// (wait4, which also gives the child's CPU time, user and system together:
// the kernel's split between the two is sampled, too coarse for runs this
// short).
//
//   bench-compare floor N CURSORS FLOOR CASE...
//       CASE is a folder holding run/ (with images/, where CURSORS runs
//       headless), floor/, staged/ and staged-early/ (where FLOOR writes in
//       place, staged, and staged through the run's own file calls) and
//       floor.pack. Alternates a run and the three floors N times in each
//       case and prints the medians and the ratios of the run to each floor;
//       with more than one case also the cost of each frame beyond the first
//       case's. Before each of them (untimed) its folder is emptied of
//       what it writes: run/ of its outputs (named in CASE/outputs), its
//       record and staging folder, the floors' folders of everything.
//   bench-compare start-up N DIR COMMAND...
//       Alternates the commands (each one program with its arguments, split
//       at spaces) N times in DIR and prints their medians.
//   bench-compare beside N DIR COMMAND...
//       The same, with each median wall time as a ratio to the first
//       command's.
//   bench-compare prepared N NAME DIR PREPARE COMMAND [NAME DIR PREPARE COMMAND]...
//       Alternates the commands N times, each in its own DIR, and prints
//       their medians under their NAMEs, each as a ratio to the first's.
//       Before every run of a command (timed or not) its PREPARE, a shell
//       line ("" for none), runs in its DIR, untimed: it sets the folder
//       up for that run. A NAME starting "its floor" is the floor of the
//       command before it: the run's ratio to it is printed too.
//
// Children start without DISPLAY and with stdout and stderr on /dev/null.
// Three unrecorded rounds go first to warm the caches.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int warm_up = 3;

struct command {
    std::string dir;
    std::vector<std::string> argv;
    std::string prepare;  // a shell line run in dir before each run, untimed
};

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Runs the command's preparation; exits when it fails, as time_once does.
void prepare(const command& c) {
    if (c.prepare.empty()) return;
    if (std::system(("cd '" + c.dir + "' && " + c.prepare).c_str()) != 0) {
        std::cerr << "bench-compare: preparing " << c.argv[0] << " in " << c.dir << " failed\n";
        std::exit(1);
    }
}

std::vector<char*> environment_without_display() {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

struct timing {
    double wall, cpu;  // ms
};

double ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

double now_ms() {
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times of one process; exits on a failed start or a non-zero exit status,
// since a timing of a broken run means nothing.
timing time_once(const command& c) {
    static std::vector<char*> env = environment_without_display();
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (chdir(c.dir.c_str()) != 0) {
        std::perror(c.dir.c_str());
        std::exit(1);
    }
    pid_t pid = 0;
    int status = 0;
    rusage usage {};
    const double start = now_ms();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    if (spawned == 0) wait4(pid, &status, 0, &usage);
    const double end = now_ms();
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench-compare: " << c.argv[0] << " in " << c.dir << " failed\n";
        std::exit(1);
    }
    return {end - start, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median of each kind of time, taken separately.
timing median(const std::vector<timing>& times) {
    std::vector<double> wall, cpu;
    for (const timing& t : times) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    return {median(wall), median(cpu)};
}

// Round r times every command once, in order; returns each one's times.
std::vector<std::vector<timing>> alternate(const std::vector<command>& commands, int rounds) {
    std::vector<std::vector<timing>> times(commands.size());
    for (int r = -warm_up; r < rounds; ++r)
        for (std::size_t i = 0; i < commands.size(); ++i) {
            prepare(commands[i]);
            const timing t = time_once(commands[i]);
            if (r >= 0) times[i].push_back(t);
        }
    return times;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Frame files a pack holds (see floor.cpp).
std::uint32_t pack_frames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[16] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return head[8] | head[9] << 8 | head[10] << 16 | static_cast<std::uint32_t>(head[11]) << 24;
}

// Bytes of all the files in dir: what one floor write (and one run) writes.
double written_mb(const std::string& dir) {
    double bytes = 0;
    DIR* d = opendir(dir.c_str());
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
        struct stat st {};
        if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) bytes += st.st_size;
    }
    if (d) closedir(d);
    return bytes / 1e6;
}

void print_timing(const char* label, const timing& t) {
    std::printf("  %s %7.2f ms (cpu %6.2f)", label, t.wall, t.cpu);
}

int compare_floor(int rounds, const std::string& cursors, const std::string& floor_exe,
                  const std::vector<std::string>& cases) {
    std::vector<command> commands;
    const std::string empty_run = "xargs rm -f < ../outputs && rm -rf .cursors-last-commit .cursors-staging";
    const std::string empty_floor = "find . -mindepth 1 -delete";
    for (const std::string& c : cases) {
        commands.push_back({c + "/run", {cursors}, empty_run});
        commands.push_back({c + "/floor", {floor_exe, "write", c + "/floor.pack"}, empty_floor});
        commands.push_back({c + "/staged", {floor_exe, "staged", c + "/floor.pack"}, empty_floor});
        commands.push_back({c + "/staged-early", {floor_exe, "staged-early", c + "/floor.pack"}, empty_floor});
    }
    const std::vector<std::vector<timing>> times = alternate(commands, rounds);
    std::printf("%d runs each into an emptied folder, alternating; medians of wall time, spawn to exit, and of CPU "
                "time\n",
                rounds);
    timing first_run {}, first_floor {}, first_staged {};
    std::uint32_t first_frames = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const timing run = median(times[4 * i]);
        const timing floor = median(times[4 * i + 1]);
        const timing staged = median(times[4 * i + 2]);
        const timing early = median(times[4 * i + 3]);
        const std::uint32_t frames = pack_frames(cases[i] + "/floor.pack");
        std::printf("%-8s %4u frames %5.2f MB", cases[i].substr(cases[i].rfind('/') + 1).c_str(), frames,
                    written_mb(cases[i] + "/floor"));
        print_timing("run", run);
        print_timing("staged floor", staged);
        print_timing("in-place floor", floor);
        std::printf("\n%-8s", "");
        print_timing("staged floor, early write-back", early);
        std::printf("\n%-8s run / staged floor %5.3f  run / in-place floor %5.3f  staged / in-place floor %5.3f\n", "",
                    run.wall / staged.wall, run.wall / floor.wall, staged.wall / floor.wall);
        std::printf("%-8s run / staged floor with early write-back %5.3f (the run's own work beside its I/O)\n", "",
                    run.wall / early.wall);
        if (i == 0) {
            first_run = run;
            first_floor = floor;
            first_staged = staged;
            first_frames = frames;
        } else if (frames > first_frames) {
            const double extra = frames - first_frames;
            std::printf("%-8s per frame beyond %s's: run %.3f ms, staged floor %.3f ms, in-place floor %.3f ms\n", "",
                        cases[0].substr(cases[0].rfind('/') + 1).c_str(), (run.wall - first_run.wall) / extra,
                        (staged.wall - first_staged.wall) / extra, (floor.wall - first_floor.wall) / extra);
        }
    }
    return 0;
}

int compare_start_up(int rounds, const std::string& dir, const std::vector<std::string>& lines,
                     bool beside_first = false) {
    std::vector<command> commands;
    for (const std::string& line : lines) commands.push_back({dir, words_of(line), ""});
    const std::vector<std::vector<timing>> times = alternate(commands, rounds);
    std::printf("%d runs each, alternating, in %s; medians\n", rounds, dir.c_str());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const timing t = median(times[i]);
        std::printf("%7.2f ms (cpu %6.2f)  ", t.wall, t.cpu);
        if (beside_first) std::printf("%5.2f of the first  ", t.wall / median(times[0]).wall);
        std::printf("%s\n", lines[i].c_str());
    }
    return 0;
}

// rest: NAME DIR PREPARE COMMAND, four words for each command.
int compare_prepared(int rounds, const std::vector<std::string>& rest) {
    std::vector<std::string> names;
    std::vector<command> commands;
    for (std::size_t i = 0; i + 3 < rest.size(); i += 4) {
        names.push_back(rest[i]);
        commands.push_back({absolute(rest[i + 1]), words_of(rest[i + 3]), rest[i + 2]});
    }
    const std::vector<std::vector<timing>> times = alternate(commands, rounds);
    std::printf("%d runs each, alternating, each prepared before it; medians\n", rounds);
    const double first = median(times[0]).wall;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const timing t = median(times[i]);
        std::printf("%7.2f ms (cpu %6.2f)  %5.3f of the first  %s", t.wall, t.cpu, t.wall / first, names[i].c_str());
        // A floor follows the run it is the floor of.
        if (i > 0 && names[i].rfind("its floor", 0) == 0)
            std::printf(": the run %.2f times its floor", median(times[i - 1]).wall / t.wall);
        std::printf("\n");
    }
    return 0;
}

int usage() {
    std::cerr << "usage: bench-compare floor N CURSORS FLOOR CASE...\n"
                 "       bench-compare start-up N DIR COMMAND...\n"
                 "       bench-compare beside N DIR COMMAND...\n"
                 "       bench-compare prepared N NAME DIR PREPARE COMMAND [NAME DIR PREPARE COMMAND]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    const int rounds = std::atoi(argv[2]);
    if (rounds < 1) return usage();
    std::vector<std::string> rest;
    for (int i = 3; i < argc; ++i) rest.push_back(argv[i]);
    if (mode == "floor" && rest.size() >= 3) {
        std::vector<std::string> cases;
        for (std::size_t i = 2; i < rest.size(); ++i) cases.push_back(absolute(rest[i]));
        return compare_floor(rounds, absolute(rest[0]), absolute(rest[1]), cases);
    }
    if ((mode == "start-up" || mode == "beside") && rest.size() >= 2)
        return compare_start_up(rounds, absolute(rest[0]), std::vector<std::string>(rest.begin() + 1, rest.end()),
                                mode == "beside");
    if (mode == "prepared" && !rest.empty() && rest.size() % 4 == 0) return compare_prepared(rounds, rest);
    return usage();
}
