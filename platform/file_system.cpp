#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/background_close.h"

namespace {

std::string result(int status) { return status == 0 ? "" : std::strerror(errno); }

int remove_entry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

// The folder a path lies in, as the rename sees it.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// An immutable or append-only entry cannot be replaced, nor can an entry of
// such a folder, not even by the administrator. statx
// reads the flags without opening the entry; where it cannot, the rename
// itself will tell.
std::string flags_problem(const std::string& path) {
    struct statx st {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0) return "";
    const std::uint64_t refusing = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return (st.stx_attributes_mask & st.stx_attributes & refusing) ? std::strerror(EPERM) : "";
}

// In a sticky folder (a shared one, such as /tmp) only the entry's owner and
// the folder's owner may replace it, whatever the entry's own mode says.
bool sticky_refuses(const std::string& folder, const struct stat& entry, uid_t user) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_ISVTX)) return false;
    return entry.st_uid != user && st.st_uid != user;
}

// Whether the next size bytes read from fd are those of data.
bool reads_as(int fd, const unsigned char* data, std::size_t size) {
    unsigned char chunk[1 << 14];
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = read(fd, chunk, std::min(size - done, sizeof chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || std::memcmp(chunk, data + done, static_cast<std::size_t>(got)) != 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The regular file named path (not a link to one) opened for reading, its
// status in st; -1 when there is none. A pipe or a link swapped in since the
// lstat is neither waited on nor followed.
int open_regular_entry(const std::string& path, struct stat& st) {
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) return fd;
    close(fd);
    return -1;
}

entry_stamp stamp_of(const struct stat& st) {
    entry_stamp stamp;
    stamp.regular = S_ISREG(st.st_mode);
    static const uid_t user = geteuid();
    stamp.owned = st.st_uid == user;
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.id = static_cast<unsigned long long>(st.st_ino);
    stamp.mode = static_cast<unsigned long long>(st.st_mode);
    return stamp;
}

entry_stamp stamp_of_open(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? stamp_of(st) : entry_stamp{};
}

}  // namespace

entry_stamp stamp_of_entry(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
    return stamp_of(st);
}

namespace {

file_written write_opened(const std::string& path, int flags, const void* data, std::size_t size) {
    const int fd = open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {std::strerror(errno), {}};
    const int error = write_all(fd, data, size);
    if (error) {
        close(fd);
        return {error == write_stalled ? "nothing could be written" : std::strerror(error), {}};
    }
    const entry_stamp stamp = stamp_of_open(fd);
    close_in_background(fd, path);
    return {"", stamp};
}

}  // namespace

file_written write_whole_file(const std::string& path, const void* data, std::size_t size) {
    return write_opened(path, O_TRUNC, data, size);
}

file_written write_new_file(const std::string& path, const void* data, std::size_t size) {
    return write_opened(path, O_EXCL | O_NOFOLLOW, data, size);
}

file_problem close_written_files() { return wait_for_background_closes(); }

std::string replace_file(const std::string& from, const std::string& to) {
    return result(rename(from.c_str(), to.c_str()));
}

std::string replace_problem(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    const std::string folder = folder_of(path);
    if (const std::string refused = flags_problem(folder); !refused.empty()) return refused;
    if (const std::string refused = flags_problem(path); !refused.empty()) return refused;
    static const uid_t user = geteuid();
    if (user != 0 && sticky_refuses(folder, st, user)) return std::strerror(EPERM);
    if (S_ISLNK(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return std::strerror(EACCES);
    // The owner's own write bit, or the administrator, needs no asking.
    if (user == 0 || (st.st_uid == user && (st.st_mode & S_IWUSR))) return "";
    if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
}

std::string make_folder(const std::string& path) { return result(mkdir(path.c_str(), 0777)); }

std::string make_private_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0) return std::strerror(errno);
    // The umask can only take bits away; a group's default ACL could add some.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077)) chmod(path.c_str(), 0700);
    return private_folder_problem(path);
}

std::string private_folder_problem(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "a symbolic link, not a folder";
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != geteuid()) return "a folder of another user's (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "a folder others may write into";
    return "";
}

std::string own_file_problem(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "a symbolic link, not a file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_nlink != 1) return "a file with " + std::to_string(st.st_nlink) + " names";
    if (st.st_uid != geteuid()) return "a file of another user's (uid " + std::to_string(st.st_uid) + ")";
    return "";
}

std::string folder_identity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "";
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string link_file(const std::string& from, const std::string& to) {
    return result(linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0));
}

entry_match regular_file_holds(const std::string& path, const void* data, std::size_t size) {
    struct stat st {};
    const int fd = open_regular_entry(path, st);
    if (fd < 0) return {};
    entry_match match{false, stamp_of(st)};
    match.holds = static_cast<unsigned long long>(st.st_size) == size &&
                  reads_as(fd, static_cast<const unsigned char*>(data), size);
    close(fd);
    return match;
}

namespace {

// At most this many files are handed to the freeing child, well below the
// usual limit of open files; the rest are freed at once.
constexpr std::size_t max_files_freed_apart = 512;

// Opens every regular file under folder whose name is its last.
void hold_files_in(const std::string& folder, std::vector<int>& held, int depth) {
    if (held.size() >= max_files_freed_apart) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    for (dirent* e = readdir(d); e && held.size() < max_files_freed_apart; e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) && depth < 8) hold_files_in(path, held, depth + 1);
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) held.push_back(fd);
    }
    closedir(d);
}

void close_all(const std::vector<int>& fds) {
    for (const int fd : fds) close(fd);
}

// Hands the held files to a child process, which closes them, freeing them,
// once the caller has closed its own descriptors of them. The child is a
// shell that waits for the end of a pipe the caller closes last, started by
// posix_spawn: the system's vfork-like start copies nothing of this
// process, so its cost does not grow with it. The held files are its only
// descriptors but the pipe and /dev/null (every other one, the folder's lock
// among them, closes at its exec); the caller goes on once it has started.
void close_apart(const std::vector<int>& held) {
    if (held.empty()) return;
    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) {
        close_all(held);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Handed over unchanged where the numbers allow: a dup2 onto itself
    // clears close-on-exec.
    for (const int fd : held)
        if (fd > 2) posix_spawn_file_actions_adddup2(&actions, fd, fd);
    posix_spawn_file_actions_adddup2(&actions, done[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child takes no signal this program holds for itself.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char shell[] = "sh", dash_c[] = "-c", wait_for_end[] = "read -r line; exit 0";
    char* argv[] = {shell, dash_c, wait_for_end, nullptr};
    char* no_environment[] = {nullptr};
    pid_t child = 0;
    posix_spawn(&child, "/bin/sh", &actions, &attributes, argv, no_environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(done[0]);
    close_all(held);
    close(done[1]);
}

}  // namespace

std::string remove_tree_holding(const std::string& path, held_files& held) {
    hold_files_in(path, held.handles, 0);
    return remove_tree(path);
}

held_files::~held_files() { close_all(handles); }

void close_held_files(held_files& held) {
    close_all(held.handles);
    held.handles.clear();
}

void close_held_files_apart(held_files& held) {
    close_apart(held.handles);
    held.handles.clear();
}

entry_bytes read_regular_entry(const std::string& path, std::size_t max_size) {
    struct stat st {};
    const int fd = open_regular_entry(path, st);
    if (fd < 0) return {};
    entry_bytes entry{static_cast<unsigned long long>(st.st_size) <= max_size, {}, stamp_of(st)};
    std::vector<unsigned char>& bytes = entry.bytes;
    if (entry.whole) bytes.resize(static_cast<std::size_t>(st.st_size));
    for (std::size_t done = 0; entry.whole && done < bytes.size();) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        entry.whole = got > 0;
        if (entry.whole) done += static_cast<std::size_t>(got);
    }
    close(fd);
    if (!entry.whole) bytes.clear();
    return entry;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

entry_found look_up_entry(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return {true, S_ISDIR(st.st_mode), false, ""};
    return {false, false, errno == ENOENT || errno == ENOTDIR, std::strerror(errno)};
}

std::vector<std::string> names_in_folder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_link(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string lookup_problem(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 || errno == ENOENT || errno == ENOTDIR) return "";
    return std::strerror(errno);
}

std::string dangling_link_target(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return "";
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

std::string remove_file(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT ? "" : std::strerror(errno);
}

std::string remove_tree(const std::string& path) {
    // An empty folder, as a commit leaves, goes in one call.
    if (rmdir(path.c_str()) == 0 || errno == ENOENT) return "";
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return result(unlink(path.c_str()));
    return result(nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS));
}

const char* const lock_gate_name = ".cursors-lock";

namespace {

bool try_lock(int fd, int operation) { return flock(fd, operation | LOCK_NB) == 0; }

// Whether only readers hold the lock: a shared lock is still granted.
bool only_readers(int fd) {
    if (!try_lock(fd, LOCK_SH)) return false;
    flock(fd, LOCK_UN);
    return true;
}

// A file system that keeps no locks at all, rather than one whose lock is
// taken.
bool keeps_no_locks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

// The gate beside the folder: opened (made, for a writer) as a regular file,
// never through a link; -1 where there is none to use.
int open_gate(const std::string& folder, bool make) {
    const std::string path = folder + "/" + lock_gate_name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (make ? O_CREAT : 0), 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    close(fd);
    return -1;
}

// Removes the gate a writer held once it has the folder's lock: the name
// goes when it is still the user's file the writer opened.
void close_gate(const std::string& folder, int gate) {
    if (gate < 0) return;
    const std::string path = folder + "/" + lock_gate_name;
    struct stat held {}, named {};
    if (fstat(gate, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino && named.st_uid == geteuid())
        unlink(path.c_str());
    close(gate);
}

using lock_clock = std::chrono::steady_clock;

enum class lock_wait { taken, refused, stopped };

// Waits, trying every millisecond, for operation on fd; refused (errno
// telling why) when the deadline passes, stopped when stopped() says so
// first. A writer waits for readers alone: it gives up as soon as another
// writer has the lock.
lock_wait wait_for_lock(int fd, int operation, lock_clock::time_point deadline, const std::function<bool()>& stopped) {
    for (;;) {
        if (try_lock(fd, operation)) return lock_wait::taken;
        if (errno != EWOULDBLOCK || lock_clock::now() >= deadline) return lock_wait::refused;
        if (operation == LOCK_EX && !only_readers(fd)) {
            errno = EWOULDBLOCK;
            return lock_wait::refused;
        }
        if (stopped && stopped()) return lock_wait::stopped;
        usleep(1000);
    }
}

folder_lock failed_lock(folder_lock lock, int fd, int gate, const std::string& folder) {
    close_gate(folder, gate);
    close(fd);
    return lock;
}

// A writer refuses another writer at once and waits for readers, holding
// the gate meanwhile so that no new reader starts. A reader passes through
// the gate (waiting while a writer holds it), then waits for the folder.
folder_lock take_folder_lock(const std::string& path, int operation, int wait_ms, const std::function<bool()>& stopped) {
    folder_lock lock;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        lock.problem = std::strerror(errno);
        return lock;
    }
    const bool writing = operation == LOCK_EX;
    const lock_clock::time_point deadline = lock_clock::now() + std::chrono::milliseconds(wait_ms);
    // A reader passes the gate first: a writer that waits holds it.
    if (!writing) {
        const int passing = open_gate(path, false);
        if (passing >= 0) {
            const lock_wait passed = wait_for_lock(passing, LOCK_SH, deadline, stopped);
            lock.stopped = passed == lock_wait::stopped;
            close(passing);
            if (passed != lock_wait::taken) {
                lock.held_by = folder_lock::writer;
                lock.problem = std::strerror(EWOULDBLOCK);
                close(fd);
                return lock;
            }
        }
    }
    if (try_lock(fd, operation)) {
        lock.handle = fd;
        return lock;
    }
    int error = errno;
    if (keeps_no_locks(error)) {
        lock.no_locks = std::strerror(error);
        close(fd);
        return lock;
    }
    if (error != EWOULDBLOCK) {
        lock.problem = std::strerror(error);
        close(fd);
        return lock;
    }
    int gate = -1;
    if (writing) {
        if (!only_readers(fd)) {
            lock.held_by = folder_lock::writer;
            lock.problem = std::strerror(error);
            return failed_lock(lock, fd, gate, path);
        }
        gate = open_gate(path, true);
        // Readers pass the gate in a moment; a writer holds it while it waits.
        const lock_wait at_gate = gate >= 0 ? wait_for_lock(gate, LOCK_EX, lock_clock::now() + std::chrono::milliseconds(50),
                                                            stopped)
                                            : lock_wait::taken;
        lock.stopped = at_gate == lock_wait::stopped;
        if (at_gate != lock_wait::taken) {
            lock.held_by = lock.stopped || only_readers(gate) ? folder_lock::reader : folder_lock::writer;
            lock.problem = std::strerror(EWOULDBLOCK);
            return failed_lock(lock, fd, gate, path);
        }
    }
    const lock_wait waited = wait_for_lock(fd, operation, deadline, stopped);
    if (waited != lock_wait::taken) {
        error = errno;
        lock.stopped = waited == lock_wait::stopped;
        lock.held_by = writing && only_readers(fd) ? folder_lock::reader : folder_lock::writer;
        lock.problem = std::strerror(error == EWOULDBLOCK || lock.stopped ? EWOULDBLOCK : error);
        return failed_lock(lock, fd, gate, path);
    }
    close_gate(path, gate);
    lock.handle = fd;
    return lock;
}

}  // namespace

folder_lock lock_folder_for_writing(const std::string& path, int wait_ms, const std::function<bool()>& stopped) {
    return take_folder_lock(path, LOCK_EX, wait_ms, stopped);
}

folder_lock lock_folder_for_reading(const std::string& path, int wait_ms) {
    return take_folder_lock(path, LOCK_SH, wait_ms, {});
}

void release_folder_lock(folder_lock& lock) {
    if (lock.handle >= 0) close(static_cast<int>(lock.handle));
    lock.handle = -1;
}

std::string working_folder() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : ".";
}

int write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return write_stalled;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

