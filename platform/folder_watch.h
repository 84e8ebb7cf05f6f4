#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Change notification for a few folders, each watched alone, without its
// subfolders: inotify on Linux, ReadDirectoryChangesW on Windows. Where the
// system cannot tell (a watch that cannot be set up, a network folder) the
// caller compares the files itself.

struct folder_watch;

struct folder_watch_deleter {
    void operator()(folder_watch* watch) const;
};
using folder_watch_ptr = std::unique_ptr<folder_watch, folder_watch_deleter>;

// A watch of no folder yet. Never null; when the system offers no
// notification, every watch_folder on it gives the reason.
folder_watch_ptr make_folder_watch();

// Watches the folder at path under the number id (replacing an earlier
// folder of that number). "" when watched, else the system's reason.
std::string watch_folder(folder_watch& watch, int id, const std::string& path);

// Stops watching the folder of that number, if any.
void unwatch_folder(folder_watch& watch, int id);

// What became of an entry, as far as the system tells.
enum class change_kind {
    under_way,  // made or written, and maybe not done: the system tells no more (Windows)
    open,       // written through a file that is still open (Linux tells when it is closed)
    complete,   // closed after writing, renamed into the folder, or its attributes changed
    removed,    // removed, or renamed out of the folder
};

struct folder_change {
    int id;            // the folder's number
    std::string name;  // the entry created, written, removed or renamed; "" when it is the folder itself
    change_kind kind = change_kind::under_way;
};

struct folder_changes {
    std::vector<folder_change> changes;
    bool lost = false;  // the system dropped some: anything may have changed
};

// Waits up to wait_ms for changes in the watched folders and returns what
// came. A folder that goes (removed, moved away) reports "" once and is no
// longer watched.
folder_changes wait_for_changes(folder_watch& watch, int wait_ms);

// A file as a poll compares it: besides its size and modification time,
// which a copy can keep (cp -p, rsync -t), its change time and identity
// (device and inode, or volume and file ID), which no copy keeps.
struct file_look {
    bool there = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's units
    std::int64_t changed = 0;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const file_look& other) const {
        return there == other.there && size == other.size && modified == other.modified &&
               changed == other.changed && device == other.device && file == other.file;
    }
    bool operator!=(const file_look& other) const { return !(*this == other); }
};

// What path is now, through a symbolic link to what it points to.
file_look look_at_file(const std::string& path);

// Whether path lies on a network file system, whose changes made by other
// machines the system does not report.
bool folder_is_remote(const std::string& path);
