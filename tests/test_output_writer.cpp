// Faults of a run's output and runs that are killed or overlap: every one
// leaves each earlier file as it was, and a later good run completes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iostream>
#include <random>
#include <functional>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/commit_record_text.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "generator/output_writer.h"
#include "platform/file_system.h"

namespace {

const std::string notice = "cursors: no display, preview is off\n";

// Every entry under dir by its path: a file's mode, size and a hash of its
// bytes, a link's target, a folder.
void snapshot_into(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& entries) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    for (dirent* e = readdir(d); e; e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == ".stderr") continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX] = {};
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            entries[prefix + name] = "link to " + std::string(target, n > 0 ? n : 0);
        } else if (S_ISDIR(st.st_mode)) {
            entries[prefix + name] = "folder";
            snapshot_into(path, prefix + name + "/", entries);
        } else if (!S_ISREG(st.st_mode)) {
            entries[prefix + name] = "mode " + std::to_string(st.st_mode) + ", not a file";
        } else {
            const std::string bytes = read_text(path);
            entries[prefix + name] = "mode " + std::to_string(st.st_mode & 07777) + ", " + std::to_string(bytes.size()) +
                                     " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
        }
    }
    closedir(d);
}

// The record of the last commit names inodes and times, which differ from
// folder to folder: it is no part of the set.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> entries;
    snapshot_into(dir, "", entries);
    entries.erase(last_commit_record);
    return entries;
}

std::map<std::string, std::string> without_staging(std::map<std::string, std::string> entries) {
    for (auto at = entries.begin(); at != entries.end();)
        at = at->first.rfind(staging_folder, 0) == 0 ? entries.erase(at) : std::next(at);
    return entries;
}

// Runs a shell command line in dir; its exit status.
int shell(const std::string& dir, const std::string& line) {
    const int status = std::system(("cd '" + dir + "' && " + line).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const mark_every_output = "for f in *.tga cursors.gaf.txt; do echo \"earlier $f\" > $f; done";

// What shows that an entry was rewritten or touched: its inode, link count,
// mode and times to the nanosecond, for every entry of dir (not below it)
// but the sources' folder.
std::map<std::string, std::string> identities(const std::string& dir) {
    std::map<std::string, std::string> entries;
    DIR* d = opendir(dir.c_str());
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "images") continue;
        struct stat st {};
        lstat((dir + "/" + name).c_str(), &st);
        entries[name] = "inode " + std::to_string(st.st_ino) + ", " + std::to_string(st.st_nlink) + " links, mode " +
                        std::to_string(st.st_mode) + ", modified " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + ", changed " + std::to_string(st.st_ctim.tv_sec) + "." +
                        std::to_string(st.st_ctim.tv_nsec);
    }
    if (d) closedir(d);
    return entries;
}

// The names whose entries differ between two identities() of one folder.
std::vector<std::string> touched(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, identity] : after)
        if (!before.count(name) || before.at(name) != identity) names.push_back(name);
    for (const auto& [name, identity] : before)
        if (!after.count(name)) names.push_back(name);
    return names;
}

// The output files (frames and description) whose bytes differ between two
// folders holding the same names.
std::vector<std::string> differing_outputs(const std::string& a, const std::string& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folder_contents(b)) {
        const bool output = name == "cursors.gaf.txt" || name.rfind("images", 0) != 0;
        if (output && file_exists(b + "/" + name) && read_bytes(a + "/" + name) != bytes) names.push_back(name);
    }
    return names;
}

// The colours of a raw 32-bit TGA turned, its alpha kept: every pixel's
// blue byte flipped in its upper bits.
void recolour_tga(const std::string& path) {
    std::vector<unsigned char> bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 18u);
    ASSERT_EQ(bytes[2], 2) << "not a raw TGA";
    for (std::size_t at = 18 + bytes[0]; at + 4 <= bytes.size(); at += 4) bytes[at] ^= 0xa0;
    write_file(path, bytes);
}

// A run of cursors started in dir, its output on /dev/null: headless, or on
// the X display given.
pid_t start_run(const std::string& dir, const std::string& display = "") {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(CURSORS_EXE, CURSORS_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits until the run has staged the file name; false when it ended first.
bool wait_for_staged(pid_t pid, const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + staging_folder + "/" + name;
    for (;;) {
        if (file_exists(path)) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        usleep(20);
    }
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class OutputWriter : public testing::Test {
protected:
    void TearDown() override {
        if (mounted_) std::system(("umount '" + dir_ + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The default sprites and a finished run's output, each output file then
    // given bytes of its own, so that any file a later run rewrites shows.
    void make_earlier_set() {
        std::string err;
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        ASSERT_EQ(shell(dir_, mark_every_output), 0);
    }
    // A run that writes the pinned bytes of the default sprites and leaves
    // no staging folder.
    void expect_good_run() {
        std::string err;
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        EXPECT_EQ(without_soft_pixels(err), notice);
        EXPECT_TRUE(holds_the_pinned_bytes(dir_));
        EXPECT_FALSE(file_exists(path(staging_folder)));
    }
    void expect_failed_run(const std::string& message) {
        const auto before = snapshot(dir_);
        std::string err;
        EXPECT_EQ(run_in(dir_, headless, &err), 1);
        EXPECT_EQ(err, notice + message);
        EXPECT_EQ(snapshot(dir_), before);
    }
    // Mounts a tmpfs of size kilobytes on dir_; false where mounting is refused.
    bool mount_small_disk(long kilobytes) {
        const std::string options = (mounted_ ? "remount,size=" : "size=") + std::to_string(kilobytes) + "k";
        const std::string source = mounted_ ? "" : "tmpfs ";
        if (std::system(("mount -t tmpfs -o " + options + " " + source + "'" + dir_ + "' 2> /dev/null").c_str()) != 0)
            return false;
        mounted_ = true;
        return true;
    }
    long used_kilobytes() const {
        struct statvfs fs {};
        statvfs(dir_.c_str(), &fs);
        return static_cast<long>((fs.f_blocks - fs.f_bfree) * fs.f_frsize / 1024);
    }

    temp_folder temp_, outside_temp_;
    const std::string dir_ = temp_.path, outside_ = outside_temp_.path;
    bool mounted_ = false;
};

struct target_fault {
    const char* what;
    const char* spoil;  // shell command run in the folder
    const char* message;
    const char* repair;
};

TEST_F(OutputWriter, TargetThatCannotBeReplacedStopsTheRunBeforeAnyMove) {
    const target_fault cases[] = {
        {"read-only frame", "chmod 0444 cursorpatrol3.tga", "cursors: cursorpatrol3.tga: cannot be saved: Permission denied\n",
         "chmod 0644 cursorpatrol3.tga"},
        {"read-only last frame", "chmod 0400 cursorhourglass7.tga",
         "cursors: cursorhourglass7.tga: cannot be saved: Permission denied\n", "chmod 0644 cursorhourglass7.tga"},
        {"folder where a frame goes", "rm cursorteleport41.tga && mkdir cursorteleport41.tga && echo kept > cursorteleport41.tga/kept",
         "cursors: cursorteleport41.tga: cannot be saved: Is a directory\n", "rm -r cursorteleport41.tga"},
        {"folder where the description goes", "rm cursors.gaf.txt && mkdir cursors.gaf.txt",
         "cursors: cursors.gaf.txt: cannot be created: Is a directory\n", "rmdir cursors.gaf.txt"},
        {"read-only description", "chmod 0444 cursors.gaf.txt", "cursors: cursors.gaf.txt: cannot be created: Permission denied\n",
         "chmod 0644 cursors.gaf.txt"},
    };
    for (const target_fault& c : cases) {
        SCOPED_TRACE(c.what);
        empty_folder(dir_);
        make_earlier_set();
        ASSERT_EQ(shell(dir_, c.spoil), 0);
        expect_failed_run(c.message);
        ASSERT_EQ(shell(dir_, c.repair), 0);
        expect_good_run();
    }
}

// Flags that even the administrator cannot write past (chattr, as root on a
// file system that keeps them): found before any move.
TEST_F(OutputWriter, ImmutableOrAppendOnlyTargetStopsTheRunBeforeAnyMove) {
    if (shell(dir_, "touch probe && chattr +i probe 2> /dev/null && chattr -i probe && rm probe") != 0)
        GTEST_SKIP() << "chattr +i was refused (the test needs root on a file system with flags)";
    const target_fault cases[] = {
        {"immutable frame", "chattr +i cursorunload0.tga",
         "cursors: cursorunload0.tga: cannot be saved: Operation not permitted\n", "chattr -i cursorunload0.tga"},
        {"append-only last frame", "chattr +a cursorhourglass7.tga",
         "cursors: cursorhourglass7.tga: cannot be saved: Operation not permitted\n", "chattr -a cursorhourglass7.tga"},
        {"immutable description", "chattr +i cursors.gaf.txt",
         "cursors: cursors.gaf.txt: cannot be created: Operation not permitted\n", "chattr -i cursors.gaf.txt"},
        // Nothing can be removed from such a folder: the emptied staging
        // folder stays until the next good run.
        {"append-only folder", "chattr +a .", "cursors: cursormove0.tga: cannot be saved: Operation not permitted\n",
         "chattr -a ."},
    };
    for (const target_fault& c : cases) {
        SCOPED_TRACE(c.what);
        empty_folder(dir_);
        make_earlier_set();
        const auto before = snapshot(dir_);
        ASSERT_EQ(shell(dir_, c.spoil), 0);
        std::string err;
        EXPECT_EQ(run_in(dir_, headless, &err), 1);
        EXPECT_EQ(err, notice + c.message);
        EXPECT_EQ(without_staging(snapshot(dir_)), before);
        ASSERT_EQ(shell(dir_, c.repair), 0);
        expect_good_run();
    }
}

// A shared sticky folder: the frames are the user's own, the description
// another's, writable by all but not to be replaced by the user.
TEST_F(OutputWriter, StickyFolderEntryOfAnotherUserStopsTheRunBeforeAnyMove) {
    if (geteuid() != 0) GTEST_SKIP() << "the test needs root to run as another user";
    ASSERT_EQ(shell(dir_, "chmod 1777 ."), 0);
    const std::string as_nobody = "runuser -u nobody -- ";
    std::string err;
    ASSERT_EQ(run_in(dir_, as_nobody + CURSORS_STARTER_EXE + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, as_nobody + headless, &err), 0) << err;
    ASSERT_EQ(shell(dir_, mark_every_output + std::string(" && chown root cursors.gaf.txt && chmod 0666 cursors.gaf.txt")), 0);
    const auto before = snapshot(dir_);
    EXPECT_EQ(run_in(dir_, as_nobody + headless, &err), 1);
    EXPECT_EQ(err, notice + "cursors: cursors.gaf.txt: cannot be created: Operation not permitted\n");
    EXPECT_EQ(snapshot(dir_), before);
    ASSERT_EQ(shell(dir_, "chown nobody cursors.gaf.txt"), 0);
    ASSERT_EQ(run_in(dir_, as_nobody + headless, &err), 0) << err;
    EXPECT_TRUE(holds_the_pinned_bytes(dir_));
}

// A move refused although every check passed (a file mounted over a
// frame: rename gives EBUSY) is undone: the frames moved before it get their
// earlier bytes back, and a frame the earlier set did not have goes again.
TEST_F(OutputWriter, MoveThatFailsHalfWayIsUndone) {
    make_earlier_set();
    ASSERT_EQ(shell(dir_, "rm cursorpatrol2.tga"), 0);
    const auto before = snapshot(dir_);
    write_file(outside_ + "/mounted.tga", std::string("mounted over"));
    if (shell(dir_, "mount --bind '" + outside_ + "/mounted.tga' cursorunload0.tga 2> /dev/null") != 0)
        GTEST_SKIP() << "mount --bind was refused (the test needs root)";
    std::string err;
    EXPECT_EQ(run_in(dir_, headless, &err), 1);
    shell(dir_, "umount cursorunload0.tga");
    EXPECT_EQ(err, notice + "cursors: cursorunload0.tga: cannot be moved into place: Device or resource busy\n");
    EXPECT_EQ(snapshot(dir_), before);
    expect_good_run();
}

TEST_F(OutputWriter, SymbolicLinkAtATargetIsReplacedNotWrittenThrough) {
    make_earlier_set();
    write_file(outside_ + "/kept.txt", std::string("kept text"));
    write_file(outside_ + "/kept.tga", std::string("kept image"));
    const std::string links = "ln -sf '" + outside_ + "/kept.txt' cursors.gaf.txt && ln -sf '" + outside_ +
                              "/kept.tga' cursorload3.tga && ln -sf /dev/full cursorpickup9.tga && rm cursormove2.tga && ln -s '" +
                              outside_ + "' cursormove2.tga";
    ASSERT_EQ(shell(dir_, links), 0);
    const auto outside = snapshot(outside_);
    expect_good_run();
    EXPECT_EQ(snapshot(outside_), outside);
    for (const char* name : {"cursors.gaf.txt", "cursorload3.tga", "cursorpickup9.tga", "cursormove2.tga"}) {
        struct stat st {};
        EXPECT_TRUE(lstat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) << name;
    }
}

TEST_F(OutputWriter, DiskThatFillsHalfWay) {
    if (!mount_small_disk(16 * 1024)) GTEST_SKIP() << "mounting a tmpfs was refused (the test needs root)";
    make_earlier_set();
    // A run needs the room of the whole set again beside the earlier one.
    std::string err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    const long set = used_kilobytes();
    ASSERT_EQ(shell(dir_, mark_every_output), 0);
    ASSERT_TRUE(mount_small_disk(used_kilobytes() + set / 2));
    const auto before = snapshot(dir_);
    EXPECT_EQ(run_in(dir_, headless, &err), 1);
    const std::string tail = ".tga: cannot be saved: No space left on device\n";
    EXPECT_EQ(err.rfind(notice + "cursors: cursor", 0), 0u) << err;
    EXPECT_TRUE(err.size() > tail.size() && err.compare(err.size() - tail.size(), tail.size(), tail) == 0) << err;
    EXPECT_EQ(snapshot(dir_), before);
    ASSERT_TRUE(mount_small_disk(16 * 1024));
    expect_good_run();
}

// Room for every frame but not for the description, the last file staged.
TEST_F(OutputWriter, DiskThatFillsAtTheDescription) {
    if (!mount_small_disk(16 * 1024)) GTEST_SKIP() << "mounting a tmpfs was refused (the test needs root)";
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    const long sprites = used_kilobytes();
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    const long description = (static_cast<long>(read_text(path("cursors.gaf.txt")).size()) + 4095) / 4096 * 4;
    const long frames = used_kilobytes() - sprites - description;
    ASSERT_GT(description, 16);
    ASSERT_EQ(shell(dir_, mark_every_output), 0);
    ASSERT_TRUE(mount_small_disk(used_kilobytes() + frames + 8));
    expect_failed_run("cursors: cursors.gaf.txt: cannot be written: No space left on device\n");
    EXPECT_FALSE(file_exists(path(staging_folder)));
    ASSERT_TRUE(mount_small_disk(16 * 1024));
    expect_good_run();
}

TEST_F(OutputWriter, KilledRunLeavesTheEarlierSet) {
    make_earlier_set();
    auto earlier = snapshot(dir_);
    // "" kills the run as soon as it is started; the others once it has
    // staged that frame, inside the frame loop.
    // The last point leaves a hundred frames to draw: the kill lands well
    // before the final moves, unless a loaded machine held this test back
    // that long; such a late kill is tried again, on the earlier set laid anew.
    for (const char* point : {"", "cursormove0.tga", "cursorpatrol5.tga", "cursorpickup20.tga", "cursorteleport40.tga"}) {
        SCOPED_TRACE(*point ? point : "at the start");
        for (int attempt = 1;; ++attempt) {
            const pid_t run = start_run(dir_);
            ASSERT_GT(run, 0);
            const bool reached = !*point || wait_for_staged(run, dir_, point);
            kill(run, SIGKILL);
            wait_for_exit(run);
            ASSERT_TRUE(reached) << "the run ended before the point";
            const std::string staging = path(staging_folder);
            const bool before_the_moves = !*point || (file_exists(staging) && !file_exists(staging + "/cursors.gaf.txt"));
            if (before_the_moves || attempt == 5) {
                EXPECT_TRUE(before_the_moves) << "every kill came too late";
                EXPECT_EQ(without_staging(snapshot(dir_)), earlier);
                break;
            }
            std::string err;
            ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
            ASSERT_EQ(shell(dir_, mark_every_output), 0);
            earlier = snapshot(dir_);
        }
    }
    expect_good_run();
}

// Signals at moments spread over whole runs, the final moves among them.
// After each the folder is the earlier set or the new one, whole; or, after
// a SIGKILL during the moves, the record of the unfinished commit, which the
// next run finishes, saying so.
class StoppedRun : public OutputWriter {
protected:
    void SetUp() override {
        OutputWriter::SetUp();
        make_earlier_set();
        earlier_ = without_staging(snapshot(dir_));
        ASSERT_EQ(shell(outside_, "cp -a '" + dir_ + "/.' ."), 0);
        std::string err;
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        later_ = snapshot(dir_);
        lay_earlier_set();
    }
    void lay_earlier_set() {
        empty_folder(dir_);
        ASSERT_EQ(shell(dir_, "cp -a '" + outside_ + "/.' ."), 0);
    }
    // The earlier set made anew as a real run's output of a recoloured
    // move_arrow, the sources then as they were: a run on them rewrites
    // only the move and pickup frames.
    void make_partly_changed_sets() {
        empty_folder(dir_);
        empty_folder(outside_);
        std::string err;
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(shell(dir_, "cp images/move_arrow.tga '" + outside_ + "/move_arrow.kept'"), 0);
        recolour_tga(dir_ + "/images/move_arrow.tga");
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        ASSERT_EQ(shell(dir_, "mv '" + outside_ + "/move_arrow.kept' images/move_arrow.tga"), 0);
        earlier_ = without_staging(snapshot(dir_));
        ASSERT_EQ(shell(outside_, "cp -a '" + dir_ + "/.' ."), 0);
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        later_ = snapshot(dir_);
        lay_earlier_set();
    }
    // A run stopped by signal after delay microseconds: its exit status.
    int stopped_run(int signal, useconds_t delay) {
        const pid_t run = start_run(dir_, display_);
        usleep(delay);
        kill(run, signal);
        int status = 0;
        waitpid(run, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // How long a whole run takes here, in microseconds.
    useconds_t run_time() {
        const auto start = std::chrono::steady_clock::now();
        wait_for_exit(start_run(dir_, display_));
        const auto took = std::chrono::steady_clock::now() - start;
        lay_earlier_set();
        return static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    }
    // Signals at moments spread over runs: never a mix of two sets.
    void signal_runs(const std::vector<int>& signals, int rounds, unsigned seed) {
        const useconds_t whole = run_time();
        std::mt19937 random(seed);
        std::map<std::string, int> seen;
        for (int signal : signals) {
            for (int round = 0; round < rounds; ++round) {
                const useconds_t delay = std::uniform_int_distribution<useconds_t>(0, whole + whole / 5)(random);
                SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " us");
                const int status = stopped_run(signal, delay);
                const auto now = snapshot(dir_);
                EXPECT_TRUE(now == earlier_ || now == later_) << "a mix of two sets";
                EXPECT_TRUE(status == 0 || status == 128 + signal) << status;
                if (status == 128 + signal)
                    ++seen[now == earlier_ ? "stopped before the moves" : "stopped once written"];
                lay_earlier_set();
            }
        }
        for (const auto& [what, count] : seen) std::cout << what << ": " << count << "\n";
    }
    // SIGKILLs at moments spread over runs.
    void kill_runs(int rounds, unsigned seed) {
        const useconds_t whole = run_time();
        std::mt19937 random(seed);
        std::map<std::string, int> seen;
        for (int round = 0; round < rounds; ++round) {
            const useconds_t delay = std::uniform_int_distribution<useconds_t>(0, whole + whole / 5)(random);
            SCOPED_TRACE("SIGKILL after " + std::to_string(delay) + " us");
            stopped_run(SIGKILL, delay);
            const bool unfinished = file_exists(path(staging_folder) + "/commit");
            const auto now = without_staging(snapshot(dir_));
            if (!unfinished) {
                EXPECT_TRUE(now == earlier_ || now == without_staging(later_)) << "a mix of two sets without a record";
                ++seen[now == earlier_ ? "the earlier set" : "the new set"];
            } else {
                std::string err;
                const int sheet = run_in(outside_, std::string(CURSORS_SHEET_EXE) + " -o page.html '" + dir_ + "'", &err);
                if (sheet == 0) {
                    // Killed after its last move: the record has nothing left
                    // to move, and the set it leaves is whole.
                    ++seen["every move done, the record left"];
                    EXPECT_EQ(now, without_staging(later_)) << "cursors-sheet read a mix of two sets";
                    std::remove((outside_ + "/page.html").c_str());
                } else {
                    ++seen["an unfinished commit"];
                    EXPECT_EQ(sheet, 1);
                    EXPECT_EQ(err, "cursors-sheet: " + dir_ +
                                       ": a run of cursors stopped while moving its files into place, so the folder may "
                                       "hold parts of two sets: run cursors there to finish it\n");
                    EXPECT_FALSE(file_exists(outside_ + "/page.html"));
                }
                ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
                EXPECT_EQ(without_soft_pixels(err),
                          "cursors: an earlier run stopped while moving its files into place; its set is now whole\n" +
                              notice);
                EXPECT_EQ(snapshot(dir_), later_);
            }
            lay_earlier_set();
        }
        for (const auto& [what, count] : seen) std::cout << what << ": " << count << "\n";
    }
    std::map<std::string, std::string> earlier_, later_;
    std::string display_;  // "" for headless runs
};

TEST_F(StoppedRun, SignalsAtAnyMomentLeaveOneWholeSet) { signal_runs({SIGINT, SIGTERM, SIGHUP}, 20, 20261224); }

// The graphics library's windowed driver has handlers of its own for SIGINT
// and SIGTERM; the run's hold on the signals comes first.
TEST_F(StoppedRun, SignalsToAWindowedRunLeaveOneWholeSet) {
    if (std::system("command -v Xvfb > /dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
    // The server picks a free display and writes its number once it is
    // ready: other suites on the machine may have a server of their own.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t server = fork();
    if (server == 0) {
        close(ready[0]);
        freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    signal_runs({SIGINT, SIGTERM}, 8, 1225);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

TEST_F(StoppedRun, KillsAtAnyMomentLeaveOneWholeSetOrAnUnfinishedCommitTheNextRunFinishes) { kill_runs(60, 1224); }

// A commit of some of the frames, the description not among them: its
// record alone tells the next run what is left to move.
TEST_F(StoppedRun, KillsWhenOnlySomeFilesChangeLeaveOneWholeSetOrAnUnfinishedCommitTheNextRunFinishes) {
    make_partly_changed_sets();
    kill_runs(60, 1226);
}

TEST_F(StoppedRun, SignalsWhenOnlySomeFilesChangeLeaveOneWholeSet) {
    make_partly_changed_sets();
    signal_runs({SIGINT, SIGTERM}, 15, 1227);
}

// A page without its strip of source sprites, which shows images/ as it is
// when the page is written: here it is swapped outside the runs.
std::string page_without_sources(const std::string& page) {
    const std::size_t from = page.find(",\"sources\":[");
    const std::size_t to = page.find("],\"gadgets\":", from);
    return from == std::string::npos || to == std::string::npos ? page : page.substr(0, from) + page.substr(to + 1);
}

// cursors-sheet reads under the folder's shared lock: while runs rewrite the
// folder with two sets in turn, every page it writes is one set's page.
TEST_F(OutputWriter, PagesWrittenWhileRunsRewriteTheFolderShowOneSetEach) {
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " ."), 0);
    const std::string sheet = std::string(CURSORS_SHEET_EXE) + " -o '" + outside_ + "/page.html' '" + dir_ + "'";
    std::string err;
    ASSERT_EQ(shell(dir_, "cp -r images other && cp images/circle.tga other/carre.tga"), 0);
    std::string pages[2];
    for (std::string& page : pages) {
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        ASSERT_EQ(run_in(dir_, sheet, &err), 0) << err;
        page = page_without_sources(read_text(outside_ + "/page.html"));
        ASSERT_EQ(shell(dir_, "mv images swap && mv other images && mv swap other"), 0);
    }
    ASSERT_NE(pages[0], pages[1]);
    const pid_t writer = fork();
    if (writer == 0) {
        for (int i = 0; i < 30; ++i)
            if (shell(dir_, "mv images swap && mv other images && mv swap other && " + headless + " 2> /dev/null") != 0)
                _exit(1);
        _exit(0);
    }
    int reads = 0;
    for (int status = 0; waitpid(writer, &status, WNOHANG) == 0; ++reads) {
        ASSERT_EQ(run_in(outside_, sheet, &err), 0) << err;
        const std::string page = page_without_sources(read_text(outside_ + "/page.html"));
        EXPECT_TRUE(page == pages[0] || page == pages[1]) << "read " << reads << " shows neither set";
    }
    std::cout << reads << " pages written while the folder was rewritten 30 times\n";
}

// A run waits for a reader that holds the lock, up to five seconds.
// A run waits out a reader that finishes; one that goes on reading past the
// run's wait (a short one here) stops the run, which touches nothing.
TEST_F(OutputWriter, RunWaitsForAReaderAWhile) {
    make_earlier_set();
    std::string err;
    ASSERT_EQ(shell(dir_, "flock -s . sleep 0.5 & sleep 0.1"), 0);
    EXPECT_EQ(run_in(dir_, headless, &err), 0) << err;
    ASSERT_EQ(shell(dir_, mark_every_output), 0);
    folder_lock reader = lock_folder_for_reading(dir_, 0);
    ASSERT_GE(reader.handle, 0) << reader.problem;
    const auto before = snapshot(dir_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    locked_folder run = lock_output_folder({}, 250);
    EXPECT_EQ(run.problem.file, working_folder());
    EXPECT_EQ(run.problem.problem, "cursors-sheet is still reading this folder after 0.25 seconds; try again when it is done");
    EXPECT_LT(run.lock.handle, 0);
    release_folder_lock(run.lock);
    ASSERT_EQ(chdir("/"), 0);
    release_folder_lock(reader);
    EXPECT_EQ(snapshot(dir_), before);
}

// The names moved into dir, in the order of the moves, as the system told
// them to the watch (an inotify descriptor watching dir for IN_MOVED_TO).
std::vector<std::string> names_moved_in(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) names.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    return names;
}

// The moves of a commit put the description last, and the frames before it
// in the order the description names them: a reader that finds the new
// description finds every frame it names already in place.
TEST_F(OutputWriter, MovesPutTheDescriptionLast) {
    make_earlier_set();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_MOVED_TO), 0);
    std::string err;
    EXPECT_EQ(run_in(dir_, headless, &err), 0) << err;
    const std::vector<std::string> moved = names_moved_in(watch);
    close(watch);
    const gaf_read got = read_gaf(read_text(path("cursors.gaf.txt")));
    const gaf_file& file = got.file;
    ASSERT_TRUE(got.problem.empty()) << got.problem;
    std::vector<std::string> expected;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames) {
            bool hand_made = false;
            for (const set_cursor& entry : cursor_set())
                for (const static_frame& fixed : entry.fixed) hand_made = hand_made || frame.filename == fixed.filename;
            if (!hand_made && std::find(expected.begin(), expected.end(), frame.filename) == expected.end())
                expected.push_back(frame.filename);
        }
    expected.push_back("cursors.gaf.txt");
    // Once the set is in place, the record of its commit.
    expected.push_back(last_commit_record);
    EXPECT_EQ(moved, expected);
}

TEST_F(OutputWriter, SecondRunStopsAtOnceWhileOneHoldsTheLock) {
    make_earlier_set();
    const pid_t first = start_run(dir_);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(wait_for_staged(first, dir_, "cursorrevive3.tga"));
    kill(first, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto before = snapshot(dir_);
    std::string err;
    const int second = run_in(dir_, headless, &err);
    const auto after = snapshot(dir_);
    kill(first, SIGCONT);
    EXPECT_EQ(wait_for_exit(first), 0);
    char* real = realpath(dir_.c_str(), nullptr);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(err, "cursors: " + std::string(real) + ": another run of cursors is writing into this folder\n");
    std::free(real);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(holds_the_pinned_bytes(dir_));
    expect_good_run();
}

TEST_F(OutputWriter, LeftoverStagingFolderIsClearedByTheNextRun) {
    make_earlier_set();
    write_file(outside_ + "/kept.tga", std::string("kept"));
    const std::string outside_path = "'" + outside_ + "'";
    const std::string leftovers[] = {
        // What a killed run leaves, with a link and a folder among it.
        std::string("mkdir -p ") + staging_folder + "/sub && echo a > " + staging_folder + "/cursormove0.tga && echo b > " +
            staging_folder + "/sub/x && ln -s " + outside_path + "/kept.tga " + staging_folder + "/cursormove1.tga && ln -s " +
            outside_path + " " + staging_folder + "/cursormove2.tga",
        // A link in place of the folder.
        std::string("ln -s ") + outside_path + " " + staging_folder,
    };
    for (const std::string& leftover : leftovers) {
        SCOPED_TRACE(leftover);
        ASSERT_EQ(shell(dir_, leftover), 0);
        const auto outside = snapshot(outside_);
        expect_good_run();
        EXPECT_EQ(snapshot(outside_), outside);
    }
}

// A run on unchanged sources leaves every output as it is: no file is
// rewritten, linked or made, not even the staging folder; read-only outputs
// and hard links do not stop it. The first rerun finds outputs whose modes
// and times are not as recorded and only renews the record of the last
// commit; the second touches nothing at all.
TEST_F(OutputWriter, RunOnUnchangedSourcesTouchesNoFile) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    // The outputs' times an hour back: the renewed record is later than
    // them by more than any tick of the file system's clock.
    ASSERT_EQ(shell(dir_, "chmod 0444 cursorpatrol3.tga cursors.gaf.txt && chmod 0604 cursorload1.tga && "
                          "ln cursormove0.tga second-name-of-move0 && touch -d '-1 hour' cursor*.tga cursors.gaf.txt"),
              0);
    auto before = identities(dir_);
    std::string out;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("rerun " + std::to_string(run + 1));
        struct stat folder_before {};
        ASSERT_EQ(stat(dir_.c_str(), &folder_before), 0);
        ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
        EXPECT_EQ(without_soft_pixels(err), notice);
        const auto after = identities(dir_);
        EXPECT_EQ(touched(before, after), run == 0 ? std::vector<std::string>{last_commit_record}
                                                   : std::vector<std::string>{});
        before = after;
        if (run == 0) continue;
        struct stat folder_after {};
        ASSERT_EQ(stat(dir_.c_str(), &folder_after), 0);
        EXPECT_EQ(folder_after.st_mtim.tv_sec, folder_before.st_mtim.tv_sec);
        EXPECT_EQ(folder_after.st_mtim.tv_nsec, folder_before.st_mtim.tv_nsec) << "an entry was made or removed";
    }
    EXPECT_TRUE(holds_the_pinned_bytes(dir_));
}

struct sprite_change {
    const char* what;
    std::function<void(const std::string& dir)> change;
};

// A changed sprite rewrites exactly the outputs whose bytes change, found by
// a run of the changed sources into an empty folder; every other output
// keeps its file, a read-only one too.
TEST_F(OutputWriter, ChangedSpriteRewritesExactlyTheOutputsThatChange) {
    const sprite_change cases[] = {
        {"move_arrow recoloured", [](const std::string& dir) { recolour_tga(dir + "/images/move_arrow.tga"); }},
        {"move_arrow replaced by a larger sprite",
         [](const std::string& dir) { ASSERT_EQ(shell(dir, "cp images/circle.tga images/move_arrow.tga"), 0); }},
    };
    for (const sprite_change& c : cases) {
        SCOPED_TRACE(c.what);
        empty_folder(dir_);
        empty_folder(outside_);
        std::string err;
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(run_in(outside_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
        c.change(outside_);
        ASSERT_EQ(run_in(outside_, headless, &err), 0) << err;
        const std::vector<std::string> changed = differing_outputs(dir_, outside_);
        ASSERT_FALSE(changed.empty());
        for (const std::string& name : changed)
            EXPECT_TRUE(name.rfind("cursormove", 0) == 0 || name.rfind("cursorpickup", 0) == 0 ||
                        name == "cursors.gaf.txt")
                << name << " does not depend on move_arrow";
        ASSERT_EQ(shell(dir_, "chmod 0444 cursorteleport5.tga"), 0);
        const auto before = identities(dir_);
        c.change(dir_);
        std::string out;
        ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
        EXPECT_EQ(without_soft_pixels(err), notice);
        std::vector<std::string> written = changed;
        written.insert(written.begin(), last_commit_record);
        EXPECT_EQ(touched(before, identities(dir_)), written);
        EXPECT_EQ(differing_outputs(dir_, outside_), std::vector<std::string>{});
        EXPECT_FALSE(file_exists(path(staging_folder)));
        std::cout << c.what << ": " << changed.size() << " outputs rewritten\n";
    }
}

// A record found in the staging folder that this user's runs could not have
// left, or staged entries they could not have made: the run refuses, says
// what it found and where to look, and changes nothing, here or outside.
struct planted_commit {
    const char* what;
    std::vector<std::string> names;  // the record's names (blue rows 1)
    const char* plant;               // shell command run in the set folder after the record is written
    const char* found;               // the problem line's file and problem, up to the refusal
    bool other_folder = false;       // the record bound to another folder
};

TEST_F(OutputWriter, PlantedCommitIsRefusedAndNothingMoves) {
    const bool root = geteuid() == 0;
    const std::string S = std::string(staging_folder) + "/";
    const std::vector<planted_commit> cases = {
        {"a name outside the set folder", {"OUTSIDE/victim"}, "mkdir -p .cursors-staging/OUTSIDE && echo PWNED > .cursors-staging/OUTSIDE/victim",
         "commit: a record that names OUTSIDE/victim, which is not a frame or the description of this set"},
        {"a name in the folder above", {"../notes.txt"}, "echo PWNED > .cursors-staging/notes.txt",
         "commit: a record that names ../notes.txt, which is not a frame or the description of this set"},
        {"a static cursor's hand-made image", {"cursormove0.tga", "pathicon0.tga"},
         "echo junk > .cursors-staging/pathicon0.tga && echo junk > .cursors-staging/cursormove0.tga",
         "commit: a record that names pathicon0.tga, a static cursor's hand-made image"},
        {"a source", {"images/carre.tga"}, "mkdir .cursors-staging/images && cp images/circle.tga .cursors-staging/images/carre.tga",
         "commit: a record that names images/carre.tga, which is not a frame or the description of this set"},
        {"a frame past its cursor's count", {"cursormove8.tga"}, "echo x > .cursors-staging/cursormove8.tga",
         "commit: a record that names cursormove8.tga, which is not a frame or the description of this set"},
        {"a frame spelt another way", {"cursormove01.tga"}, "echo x > .cursors-staging/cursormove01.tga",
         "commit: a record that names cursormove01.tga, which is not a frame or the description of this set"},
        {"a name twice", {"cursormove1.tga", "cursormove1.tga"}, "echo x > .cursors-staging/cursormove1.tga",
         "commit: a record that names cursormove1.tga twice"},
        {"a staged pipe of mode 000", {"cursormove0.tga"}, "mkfifo -m 000 .cursors-staging/cursormove0.tga",
         "cursormove0.tga: not a regular file"},
        {"a staged link", {"cursormove0.tga"}, "ln -s ../cursorload1.tga .cursors-staging/cursormove0.tga",
         "cursormove0.tga: a symbolic link, not a file"},
        {"a staged file with a second name", {"cursormove0.tga"}, "ln cursorload1.tga .cursors-staging/cursormove0.tga",
         "cursormove0.tga: a file with 2 names"},
        {"a record copied from another folder", {"cursormove0.tga"}, "echo x > .cursors-staging/cursormove0.tga",
         "commit: the record of a commit in another folder (copied or cloned here)", true},
        {"a record whose lines were changed", {"cursormove0.tga"},
         "echo x > .cursors-staging/cursormove0.tga && sed -i s/cursormove0/cursormove1/ .cursors-staging/commit",
         "commit: not the record of a commit (its digest does not match its lines)"},
        {"a record that is a folder", {}, "rm .cursors-staging/commit && mkdir .cursors-staging/commit",
         "commit: not a regular file"},
        {"a staging folder others may write into", {"cursormove0.tga"},
         "echo x > .cursors-staging/cursormove0.tga && chmod 0777 .cursors-staging", ": a folder others may write into"},
    };
    std::vector<planted_commit> others;
    if (root)
        others = {
            {"another user's staging folder", {"cursormove0.tga"},
             "echo x > .cursors-staging/cursormove0.tga && chown -R 65534 .cursors-staging",
             ": a folder of another user's (uid 65534)"},
            {"another user's staged file", {"cursormove0.tga"},
             "echo x > .cursors-staging/cursormove0.tga && chown 65534 .cursors-staging/cursormove0.tga",
             "cursormove0.tga: a file of another user's (uid 65534)"},
            {"another user's record", {"cursormove0.tga"},
             "echo x > .cursors-staging/cursormove0.tga && chown 65534 .cursors-staging/commit",
             "commit: a file of another user's (uid 65534)"},
        };
    make_earlier_set();
    write_file(outside_ + "/victim", std::string("my notes"));
    write_file(dir_ + "/../notes.txt", std::string("parent's notes"));
    std::vector<planted_commit> all = cases;
    all.insert(all.end(), others.begin(), others.end());
    char* real = realpath(dir_.c_str(), nullptr);
    const std::string look = "; look into " + std::string(real) + "/" + staging_folder + " and remove it to go on\n";
    std::free(real);
    for (planted_commit c : all) {
        SCOPED_TRACE(c.what);
        for (std::string& name : c.names)
            if (name.rfind("OUTSIDE", 0) == 0) name = outside_.substr(1) + name.substr(7);
        std::string plant = c.plant;
        for (std::size_t at; (at = plant.find("OUTSIDE")) != std::string::npos;) plant.replace(at, 7, outside_.substr(1));
        std::string found = c.found;
        for (std::size_t at; (at = found.find("OUTSIDE")) != std::string::npos;) found.replace(at, 7, outside_.substr(1));
        commit_plan plan;
        plan.folder = folder_identity(c.other_folder ? outside_ : dir_);
        plan.blue_rows = 1;
        plan.names = c.names;
        plan.earlier.assign(c.names.size(), earlier_file::none);
        ASSERT_EQ(shell(dir_, "rm -rf .cursors-staging && mkdir -m 0700 .cursors-staging"), 0);
        write_file(path(S + "commit"), commit_record_text(plan));
        ASSERT_EQ(shell(dir_, plant), 0);
        const auto before = snapshot(dir_);
        const auto outside = snapshot(outside_);
        std::string err;
        EXPECT_EQ(run_in(dir_, headless, &err), 1);
        const std::string start = "cursors: " + std::string(staging_folder);
        EXPECT_EQ(err.rfind(start, 0), 0u) << err;
        EXPECT_NE(err.find(found + ": not a commit this user's runs of cursors left, so nothing was moved" + look),
                  std::string::npos)
            << err;
        EXPECT_EQ(snapshot(dir_), before);
        EXPECT_EQ(snapshot(outside_), outside);
        EXPECT_EQ(read_text(dir_ + "/../notes.txt"), "parent's notes");
        EXPECT_EQ(run_in(outside_, std::string(CURSORS_SHEET_EXE) + " -o page.html '" + dir_ + "'", &err), 1);
        EXPECT_FALSE(file_exists(outside_ + "/page.html"));
    }
    std::remove((dir_ + "/../notes.txt").c_str());
    ASSERT_EQ(shell(dir_, "rm -rf .cursors-staging"), 0);
    expect_good_run();
}

// A staging folder in place that is not a record's: one of another user's,
// or one others may write into, is neither used nor removed; a link there
// is removed without being followed, and the run goes on.
TEST_F(OutputWriter, FoundStagingFolderNotTheUsersOwnIsLeftAlone) {
    make_earlier_set();
    write_file(outside_ + "/kept.tga", std::string("kept"));
    struct found_folder {
        const char* what;
        std::string make;
        const char* found;  // "" when the run goes on
    };
    std::vector<found_folder> cases = {
        {"one others may write into", "mkdir -m 0777 .cursors-staging && ln -s '" + outside_ + "/kept.tga' .cursors-staging/cursorunload15.tga",
         "a folder others may write into"},
        {"a link to another folder", "ln -s '" + outside_ + "' .cursors-staging", ""},
    };
    if (geteuid() == 0)
        cases.push_back({"another user's", "mkdir -m 0755 .cursors-staging && echo x > .cursors-staging/cursormove0.tga && chown -R 65534 .cursors-staging",
                         "a folder of another user's (uid 65534)"});
    for (const found_folder& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(shell(dir_, "umask 000 && " + c.make), 0);
        const auto outside = snapshot(outside_);
        if (*c.found) {
            const auto before = snapshot(dir_);
            std::string err;
            EXPECT_EQ(run_in(dir_, headless, &err), 1);
            EXPECT_EQ(err.rfind(std::string("cursors: ") + staging_folder + ": " + c.found +
                                    ", not one this user's runs of cursors made, so nothing in it is used or removed; look into ",
                                0),
                      0u)
                << err;
            EXPECT_EQ(snapshot(dir_), before);
            ASSERT_EQ(shell(dir_, "rm -rf .cursors-staging"), 0);
        }
        expect_good_run();
        EXPECT_EQ(snapshot(outside_), outside);
    }
}

// Two users of one group sharing a set folder (setgid, group-writable, umask
// 002): the staging folder a run makes is its user's alone, so the other
// cannot put a link in it for the run to write through; one the other made
// first is not written into.
TEST_F(OutputWriter, StagingFolderIsTheUsersAloneInAFolderSharedWithAGroup) {
    if (geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0)
        GTEST_SKIP() << "the test needs root and setpriv to run as two users";
    const std::string as_a = "setpriv --reuid=61001 --regid=61000 --clear-groups -- sh -c 'umask 002 && exec \"$0\" \"$@\"' ";
    const std::string as_b = "setpriv --reuid=61002 --regid=61000 --clear-groups -- sh -c 'umask 002 && exec \"$0\" \"$@\"' ";
    ASSERT_EQ(shell(dir_, "chown 61001:61000 . && chmod 2775 . && chmod 0755 '" + outside_ + "'"), 0);
    write_file(outside_ + "/victim", std::string("the victim's own notes"));
    ASSERT_EQ(shell(outside_, "chown 61001:61000 victim && chmod 0644 victim"), 0);
    std::string err;
    ASSERT_EQ(run_in(dir_, as_a + CURSORS_STARTER_EXE + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, as_a + "env -u DISPLAY " + CURSORS_EXE, &err), 0) << err;
    ASSERT_EQ(run_in(dir_, as_a + "sh -c '" + std::string(mark_every_output) + "'", &err), 0) << err;
    // The other user's folder, made first, with a link to the victim's file.
    ASSERT_EQ(run_in(dir_, as_b + "sh -c 'mkdir -m 0777 .cursors-staging && ln -s " + outside_ +
                               "/victim .cursors-staging/cursorunload15.tga'", &err), 0)
        << err;
    auto before = snapshot(dir_);
    EXPECT_EQ(run_in(dir_, as_a + "env -u DISPLAY " + CURSORS_EXE, &err), 1);
    EXPECT_EQ(err.rfind(std::string("cursors: ") + staging_folder + ": a folder of another user's (uid 61002)", 0), 0u) << err;
    EXPECT_EQ(snapshot(dir_), before);
    ASSERT_EQ(shell(dir_, "rm -rf .cursors-staging"), 0);
    // The run's own staging folder, caught while it stages.
    const pid_t run = fork();
    if (run == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(127);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        unsetenv("DISPLAY");
        umask(002);
        if (setgroups(0, nullptr) != 0 || setgid(61000) != 0 || setuid(61001) != 0) _exit(126);
        execl(CURSORS_EXE, CURSORS_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(wait_for_staged(run, dir_, "cursorload3.tga"));
    kill(run, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, WUNTRACED), run);
    struct stat st {};
    ASSERT_EQ(lstat(path(staging_folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // setgid, as the folder it is in
    EXPECT_EQ(st.st_uid, 61001u);
    const int planted = run_in(dir_, as_b + "ln -s " + outside_ + "/victim .cursors-staging/cursorunload15.tga", &err);
    kill(run, SIGCONT);
    EXPECT_NE(planted, 0) << "the other user put a link in the run's staging folder";
    EXPECT_EQ(wait_for_exit(run), 0);
    EXPECT_EQ(read_text(outside_ + "/victim"), "the victim's own notes");
    EXPECT_TRUE(holds_the_pinned_bytes(dir_));
    struct stat frame {};
    ASSERT_EQ(lstat(path("cursorunload15.tga").c_str(), &frame), 0);
    EXPECT_TRUE(S_ISREG(frame.st_mode));
    EXPECT_EQ(frame.st_uid, 61001u);
    ASSERT_EQ(shell(dir_, "chown -R 0:0 . '" + outside_ + "'"), 0);
}

bool have_strace() { return std::system("command -v strace > /dev/null") == 0; }

// cursors under strace with the options given (headless, its leak check
// off: it cannot trace a traced process).
std::string traced(const std::string& options) {
    return "strace -f -qq -o /dev/null " + options + " env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 " + CURSORS_EXE;
}

// Every move done but the staging folder cannot be removed (a file system
// turned read-only for removals): the record says done, so cursors-sheet
// reads the whole set, and the next run clears the folder.
TEST_F(OutputWriter, RecordOfAWholeSetIsMarkedDoneWhereItCannotBeRemoved) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    make_earlier_set();
    std::string err;
    EXPECT_EQ(run_in(dir_, traced("-e trace=unlink,unlinkat -e inject=unlink,unlinkat:error=EROFS"), &err), 0) << err;
    EXPECT_EQ(without_soft_pixels(err), notice + "cursors: .cursors-staging: cannot be removed: Read-only file system\n");
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    EXPECT_EQ(run_in(dir_, "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
    EXPECT_NE(read_text(path(staging_folder) + "/commit").find("\ndo done\n"), std::string::npos);
    // The static cursors' images hold the marks of make_earlier_set: 3.
    EXPECT_EQ(run_in(outside_, std::string(CURSORS_SHEET_EXE) + " --quiet -o page.html '" + dir_ + "'", &err), 3) << err;
    EXPECT_TRUE(file_exists(outside_ + "/page.html"));
    expect_good_run();
}

// The record that cannot be written (no inode left for it, as on a full
// file system) is named as what failed; nothing is moved.
TEST_F(OutputWriter, RecordThatCannotBeWrittenIsNamed) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    make_earlier_set();
    const auto before = snapshot(dir_);
    std::string err;
    EXPECT_EQ(run_in(dir_, traced("-P .cursors-staging/commit.new -e trace=openat -e inject=openat:error=ENOSPC"), &err), 1);
    EXPECT_EQ(err, notice + "cursors: .cursors-staging/commit: cannot be written: No space left on device\n");
    EXPECT_EQ(snapshot(dir_), before);
    expect_good_run();
}

// The entries of a folder, "." and ".." among them.
int entries_in(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    int n = 0;
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) ++n;
    if (d) closedir(d);
    return n;
}

// A stop that comes while a run finishes an earlier run's moves (slowed
// down, its first moves a fifth of a second each) waits for them, and the run says
// what it did.
TEST_F(OutputWriter, StopDuringARollForwardSaysWhatWasDone) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    make_earlier_set();
    std::string err;
    run_in(dir_, traced("-e trace=rename -e inject=rename:signal=KILL:when=40"), &err);
    const std::string staging = path(staging_folder);
    ASSERT_TRUE(file_exists(staging + "/commit"));
    const int staged = entries_in(staging);
    const std::string stderr_path = outside_ + "/stderr";
    const pid_t tracer = fork();
    if (tracer == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(127);
        freopen(stderr_path.c_str(), "w", stderr);
        unsetenv("DISPLAY");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e",
               "inject=rename:delay_exit=200000:when=1..3", CURSORS_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    while (entries_in(staging) >= staged) usleep(1000);
    ASSERT_EQ(shell(dir_, "pkill -INT -P " + std::to_string(tracer)), 0);
    EXPECT_EQ(wait_for_exit(tracer), 130);
    EXPECT_EQ(read_text(stderr_path),
              "cursors: an earlier run stopped while moving its files into place; its set is now whole\n"
              "cursors: stopped by SIGINT before writing anything of its own; an earlier run's moves were finished "
              "first, so the folder holds its set, whole\n");
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    EXPECT_EQ(run_in(dir_, "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
    EXPECT_FALSE(file_exists(staging));
}

// Where the file system keeps no locks, cursors and cursors-sheet alike go
// on without one, each saying so once.
TEST_F(OutputWriter, FolderThatCannotBeLockedIsWrittenAndReadWithANotice) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    make_earlier_set();
    char* real = realpath(dir_.c_str(), nullptr);
    const std::string folder = real;
    std::free(real);
    for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
        SCOPED_TRACE(error);
        ASSERT_EQ(shell(dir_, mark_every_output), 0);
        const std::string reason = std::string(error) == "ENOLCK" ? "No locks available" : "Operation not supported";
        std::string err;
        EXPECT_EQ(run_in(dir_, traced(std::string("-e trace=flock -e inject=flock:error=") + error), &err), 0) << err;
        EXPECT_EQ(without_soft_pixels(err), "cursors: " + folder + ": this folder's file system keeps no locks (" + reason +
                           "): the run goes on, but cursors-sheet and other runs are not kept out meanwhile\n" + notice);
        const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
        EXPECT_EQ(run_in(dir_, "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
        const std::string sheet = std::string("strace -f -qq -o /dev/null -e trace=flock -e inject=flock:error=") + error +
                                  " env ASAN_OPTIONS=detect_leaks=0 " + CURSORS_SHEET_EXE + " -o page.html '" + dir_ + "'";
        std::string out;
        EXPECT_EQ(run_capture(outside_, sheet, &out, &err), 3) << err;  // the static images hold marks
        EXPECT_EQ(err.rfind("cursors-sheet: " + dir_ + ": this folder's file system keeps no locks (" + reason +
                                "): it is read without one, so a run of cursors meanwhile is not kept out\n",
                            0),
                  0u)
            << err;
        EXPECT_TRUE(file_exists(outside_ + "/page.html"));
    }
}

// A run waiting for a reader answers a stop at once, and a waiting run is
// not passed by readers that come after it.
TEST_F(OutputWriter, StopWhileWaitingForAReaderIsAnsweredAtOnce) {
    make_earlier_set();
    // A reader that holds the lock until it is killed.
    const pid_t reader = fork();
    if (reader == 0) {
        const int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(1);
        for (;;) pause();
    }
    // The reader holds the lock once a writer cannot take it.
    while (shell(dir_, "flock -n -x . true") == 0) usleep(1000);
    const auto before = snapshot(dir_);
    const pid_t run = start_run(dir_);
    // The run waits once it holds the gate.
    while (!file_exists(path(lock_gate_name))) usleep(1000);
    kill(run, SIGINT);
    EXPECT_EQ(wait_for_exit(run), 130);
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(snapshot(dir_), before);
    EXPECT_FALSE(file_exists(path(lock_gate_name)));
}

// Six readers in loops, each read overlapping the others': every run gets
// in, within the wait it allows a reader.
TEST_F(OutputWriter, ReadersInLoopsDoNotKeepARunOut) {
    make_earlier_set();
    expect_good_run();
    // The loops go with the test, however it ends.
    struct loops {
        std::vector<pid_t> pids;
        ~loops() {
            for (const pid_t pid : pids) kill(-pid, SIGKILL);
            for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
        }
    } reading;
    std::vector<pid_t>& readers = reading.pids;
    const std::string sheet = std::string(CURSORS_SHEET_EXE) + " --quiet -o '" + outside_ + "/page";
    for (int i = 0; i < 6; ++i) {
        const pid_t reader = fork();
        if (reader == 0) {
            setpgid(0, 0);
            const std::string loop = "while :; do " + sheet + std::to_string(i) + ".html' '" + dir_ + "' 2> /dev/null; done";
            execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        readers.push_back(reader);
    }
    for (int i = 0; i < 6; ++i)
        for (int tries = 0; !file_exists(outside_ + "/page" + std::to_string(i) + ".html"); ++tries) {
            ASSERT_LT(tries, 60000) << "a reader wrote no page";
            usleep(1000);
        }
    int in = 0;
    // Each run takes the lock to write, whatever it finds to change.
    for (int run = 0; run < 8; ++run) {
        std::string err;
        const int status = run_in(dir_, headless, &err);
        EXPECT_EQ(status, 0) << err;
        in += status == 0;
    }
    std::cout << in << " of 8 runs got in past six readers in loops\n";
}

// A symbolic link at a target is replaced even where what it points to
// holds the new bytes; a pipe there is replaced without being opened.
TEST_F(OutputWriter, LinkOrPipeAtAnUnchangedTargetIsReplaced) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    const std::string to = "'" + outside_ + "/";
    ASSERT_EQ(shell(dir_, "cp cursorload3.tga " + to + "same.tga' && ln -sf " + to + "same.tga' cursorload3.tga && " +
                              "cp cursors.gaf.txt " + to + "same.txt' && ln -sf " + to + "same.txt' cursors.gaf.txt && " +
                              "rm cursormove0.tga && mkfifo cursormove0.tga && " +
                              "cp cursorpickup2.tga cursorpickup2.copy && ln -sf cursorpickup2.copy cursorpickup2.tga"),
              0);
    const auto outside = snapshot(outside_);
    ASSERT_EQ(run_in(dir_, headless, &err, 60), 0) << err;
    EXPECT_EQ(without_soft_pixels(err), notice);
    EXPECT_EQ(snapshot(outside_), outside);
    EXPECT_EQ(read_text(path("cursorpickup2.copy")), read_text(path("cursorpickup2.tga")));
    for (const char* name : {"cursors.gaf.txt", "cursorload3.tga", "cursormove0.tga", "cursorpickup2.tga"}) {
        struct stat st {};
        EXPECT_TRUE(lstat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) << name;
    }
    ASSERT_EQ(shell(dir_, "rm cursorpickup2.copy"), 0);
    expect_good_run();
}

// A tree removed with its files held: nothing of it is left, what its links
// name is untouched, and the files are freed here, when the holder goes, or
// by a child that ends by itself.
TEST(RemoveTreeHolding, LeavesNothingAndTouchesNothingOutside) {
    enum class freed { here, when_it_goes, apart };
    // The children of earlier runs in this process, which end by themselves.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    for (const freed how : {freed::here, freed::when_it_goes, freed::apart}) {
        SCOPED_TRACE(static_cast<int>(how));
        temp_folder temp;
        const std::string tree = temp.path + "/tree", outside = temp.path + "/outside";
        ASSERT_EQ(std::system(("mkdir -p '" + tree + "/sub/deeper' '" + outside + "'").c_str()), 0);
        std::vector<unsigned char> bytes(4099);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + i / 251);
        write_file(tree + "/a.tga", bytes);
        write_file(tree + "/sub/deeper/b.tga", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 17));
        write_file(outside + "/kept.tga", bytes);
        write_file(outside + "/pointed.tga", bytes);
        ASSERT_EQ(std::system(("ln '" + outside + "/kept.tga' '" + tree + "/sub/kept.tga' && ln -s '" + outside +
                               "/pointed.tga' '" + tree + "/link.tga'").c_str()),
                  0);
        {
            held_files held;
            EXPECT_EQ(remove_tree_holding(tree, held), "");
            EXPECT_FALSE(file_exists(tree));
            // a.tga and b.tga: kept.tga has another name
            EXPECT_EQ(held.handles.size(), 2u);
            if (how == freed::here) close_held_files(held);
            if (how == freed::apart) close_held_files_apart(held);
            if (how != freed::when_it_goes) {
                EXPECT_TRUE(held.handles.empty());
            }
        }
        EXPECT_EQ(read_bytes(outside + "/kept.tga"), bytes);
        EXPECT_EQ(read_bytes(outside + "/pointed.tga"), bytes);
        int status = -1;
        if (how == freed::apart) {
            EXPECT_GT(waitpid(-1, &status, 0), 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
        // Nothing there: nothing held, nothing to free.
        held_files none;
        EXPECT_EQ(remove_tree_holding(tree, none), "");
        EXPECT_TRUE(none.handles.empty());
        close_held_files_apart(none);
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    }
}

}  // namespace
