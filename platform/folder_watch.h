#pragma once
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

struct folder_change {
    int id;            // the folder's number
    std::string name;  // the entry created, written, removed or renamed; "" when it is the folder itself
};

struct folder_changes {
    std::vector<folder_change> changes;
    bool lost = false;  // the system dropped some: anything may have changed
};

// Waits up to wait_ms for changes in the watched folders and returns what
// came. A folder that goes (removed, moved away) reports "" once and is no
// longer watched.
folder_changes wait_for_changes(folder_watch& watch, int wait_ms);

// Whether path lies on a network file system, whose changes made by other
// machines the system does not report.
bool folder_is_remote(const std::string& path);
