// The Linux side of folder_watch.h (folder_watch_windows.cpp is Windows').
#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

// Descriptors the kernel gives are the keys, so an event finds its folder number directly; finding
// the descriptor for a number means walking the map.
struct folder_watch {
    int fd = -1;
    std::string problem;          // why there is no inotify instance
    std::map<int, int> id_of_wd;  // watch descriptor -> folder number
};

void folder_watch_deleter::operator()(folder_watch* watch) const {
    // Closing the instance also ends every watch still on it, so none is removed singly.
    if (watch->fd >= 0) close(watch->fd);
    delete watch;
}

folder_watch_ptr make_folder_watch() {
    folder_watch_ptr watch(new folder_watch);
    // Non-blocking matters to read_events, which reads until nothing is left: its last read must
    // fail, not wait.
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd < 0) watch->problem = std::strerror(errno);
    return watch;
}

void unwatch_folder(folder_watch& watch, int id) {
    for (auto at = watch.id_of_wd.begin(); at != watch.id_of_wd.end(); ++at)
        if (at->second == id) {
            // Events already queued for this descriptor, and the IN_IGNORED this call brings, no
            // longer find it in the map and are skipped.
            inotify_rm_watch(watch.fd, at->first);
            watch.id_of_wd.erase(at);
            return;
        }
}

std::string watch_folder(folder_watch& watch, int id, const std::string& path) {
    if (watch.fd < 0) return watch.problem;
    // The earlier folder goes first, so when the new one cannot be watched the number is left with
    // no folder.
    unwatch_folder(watch, id);
    const uint32_t events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                            IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // IN_ONLYDIR makes the call fail when path is not a folder.
    const int wd = inotify_add_watch(watch.fd, path.c_str(), events);
    if (wd < 0) return std::strerror(errno);
    watch.id_of_wd[wd] = id;
    return "";
}

namespace {

// Removal is tested before completion and completion before writing; a bare IN_CREATE falls
// through to under_way.
change_kind kind_of(uint32_t mask) {
    if (mask & (IN_DELETE | IN_MOVED_FROM)) return change_kind::removed;
    if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB)) return change_kind::complete;
    if (mask & IN_MODIFY) return change_kind::open;
    return change_kind::under_way;
}

// Reads the events waiting on the instance into changes.
void read_events(folder_watch& watch, folder_changes& changes) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(watch.fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Stepping on before any continue keeps a skipped event from being read forever. len
            // counts the name's padding: 16 bytes of header and a len of 16 move at by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The overflow event carries descriptor -1, which the lookup below never finds, so the
            // flag has to be set first.
            if (event->mask & IN_Q_OVERFLOW) changes.lost = true;
            const auto known = watch.id_of_wd.find(event->wd);
            if (known == watch.id_of_wd.end()) continue;
            const int id = known->second;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // A folder moved away still has its kernel watch. Erasing the entry as well makes
                // the later IN_IGNORED unknown, so the folder is reported once.
                inotify_rm_watch(watch.fd, event->wd);
                watch.id_of_wd.erase(known);
                changes.changes.push_back({id, "", change_kind::removed});
            } else if (event->len > 0) {
                changes.changes.push_back({id, event->name, kind_of(event->mask)});
            }
        }
    }
}

}  // namespace

folder_changes wait_for_changes(folder_watch& watch, int wait_ms) {
    folder_changes changes;
    if (watch.fd < 0) {
        // Sleeping the whole time keeps a caller that loops on this from spinning.
        usleep(static_cast<useconds_t>(wait_ms) * 1000);
        return changes;
    }
    pollfd ready{watch.fd, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) > 0) read_events(watch, changes);
    return changes;
}

file_look look_at_file(const std::string& path) {
    struct stat st {};
    // A missing file gives the default look, so two looks at it compare equal.
    if (stat(path.c_str(), &st) != 0) return {};
    file_look look;
    look.there = true;
    look.size = static_cast<std::uint64_t>(st.st_size);
    look.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    look.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    look.device = static_cast<std::uint64_t>(st.st_dev);
    look.file = static_cast<std::uint64_t>(st.st_ino);
    return look;
}

bool folder_is_remote(const std::string& path) {
    struct statfs st {};
    if (statfs(path.c_str(), &st) != 0) return false;
    // NFS, SMB, CIFS, SMB2, 9P, AFS, Coda, Ceph, FUSE (sshfs and the like).
    const unsigned long remote[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x01021997,
                                    0x5346414F, 0x73757245, 0x00C36400, 0x65735546};
    // As unsigned values, types with the top bit set also match where f_type is a signed 32-bit
    // field.
    for (const unsigned long type : remote)
        if (static_cast<unsigned long>(st.f_type) == type) return true;
    return false;
}
