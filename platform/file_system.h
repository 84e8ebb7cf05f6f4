#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_problem.h"

// The operating system's file calls of the programs. Every function returns "" on success, else the system's reason, but
// for the two on open files at the end, which speak the C library's error
// numbers as its calls do. Files are written as bytes, unchanged (binary on
// every platform).

// What the system says of a file's entry, to tell later whether the entry
// is still that very file as it was: a regular file's size, modification
// time, where it lives (the device and inode; on Windows the volume and the
// file ID) and its mode bits (on Windows its attributes). A rename keeps all
// of them; a write changes the time, a replacement the file ID.
struct entry_stamp {
    bool regular = false;  // a regular file (not a link, a folder or a pipe); nothing else is stamped
    bool owned = false;    // the user's own (always so on Windows)
    unsigned long long size = 0;
    long long modified = 0;  // in nanoseconds (POSIX) or 100-nanosecond ticks (Windows) since the system's epoch
    unsigned long long device = 0;
    unsigned long long id = 0;
    unsigned long long mode = 0;
};

// Whether two stamps tell the same regular file as it was: every field alike.
bool same_stamp(const entry_stamp& a, const entry_stamp& b);

// The stamp of the entry at path itself (a link is not followed: it gives
// no stamp); a folder gives its device and ID alone (regular stays false).
entry_stamp stamp_of_entry(const std::string& path);

// Creates or truncates path (new files get the usual 0666 less the umask)
// and writes size bytes of data to it, checking every call: "" and the
// written file's stamp (taken from the open file), or what went wrong. The
// file may be closed later: see close_written_files.
struct file_written {
    std::string problem;
    entry_stamp stamp;
};
file_written write_whole_file(const std::string& path, const void* data, std::size_t size);

// write_whole_file for a file that must be new: nothing may be at path, not
// even a link (which is never followed); the file is made by this call.
file_written write_new_file(const std::string& path, const void* data, std::size_t size);

// Waits until every file write_whole_file or write_new_file wrote is closed.
// None when all closed cleanly, else the first that did not: its path and
// the reason.
file_problem close_written_files();

// Renames from to to in one step, replacing a file or symbolic link at to
// (the link itself, never what it points to). Both lie in one folder tree
// on one file system.
std::string replace_file(const std::string& from, const std::string& to);

// What stops replace_file from taking the place of path: a folder there, a
// file the user may not write (a file without any write permission counts
// as locked even for the administrator), an immutable or append-only file or
// folder, or a sticky folder where neither the entry nor the folder is the
// user's. "" when path does not exist, or is a symbolic link or a writable
// file that the user may replace.
std::string replace_problem(const std::string& path);

std::string make_folder(const std::string& path);

// Makes a folder for the user alone (mode 0700, whatever the umask), and
// checks once it is made that it is that (private_folder_problem).
std::string make_private_folder(const std::string& path);

// What stops the entry at path from being taken for a folder of the user's
// own that no one else could have written into: a link, not a folder, owned
// by another user, writable by the group or by others. "" when it is one.
// (Windows: a folder that is not a link or junction.)
std::string private_folder_problem(const std::string& path);

// What stops the entry at path from being taken for a file the user's run
// made: a link, not a regular file, more than one name, owned by another
// user. "" when it is one. (Windows: no owners; a file that is not a link.)
std::string own_file_problem(const std::string& path);

// The identity of the folder at path (its device and inode, or Windows'
// volume and file index) as text; "" when it cannot be told.
std::string folder_identity(const std::string& path);

// Makes to a second name of the file at from (a hard link; a symbolic link
// at from is linked itself, not what it points to).
std::string link_file(const std::string& from, const std::string& to);

// Whether the entry at path is a regular file (not a symbolic link, a
// folder or a pipe) holding exactly the size bytes of data. Its size is
// compared first, then its bytes, read without waiting on anything that is
// not a plain file; a file that cannot be read counts as not holding them.
// With it comes the stamp of the file opened.
struct entry_match {
    bool holds = false;
    entry_stamp stamp;
};
entry_match regular_file_holds(const std::string& path, const void* data, std::size_t size);

// The bytes of the entry at path, read as regular_file_holds reads them, for
// comparing later: whole and its bytes when it is a regular file of at most
// max_size bytes read whole; not whole and no bytes when it holds no bytes
// of at most max_size (nothing there, a link, a folder, a pipe, a larger
// file, one that cannot be read). regular_file_holds(path, data, size) with
// size at most max_size then holds exactly when this gives data's bytes.
// With them comes the stamp of the file opened.
struct entry_bytes {
    bool whole = false;
    std::vector<unsigned char> bytes;
    entry_stamp stamp;
};
entry_bytes read_regular_entry(const std::string& path, std::size_t max_size);

// Whether anything, even a dangling symbolic link, is at path.
bool entry_exists(const std::string& path);

// What is at path, symbolic links followed: something, and whether it is a
// folder; else the system's reason, and whether that is that nothing is
// there (no such entry, or a part of the path that is no folder).
struct entry_found {
    bool found = false;
    bool folder = false;
    bool absent = false;
    std::string problem;
};
entry_found look_up_entry(const std::string& path);

// The names in folder, sorted (none when it cannot be read).
std::vector<std::string> names_in_folder(const std::string& folder);

// Whether a regular file (not a link to one) is at path.
bool is_regular_file(const std::string& path);

// Whether a symbolic link (on Windows, any reparse point) is at path.
bool is_link(const std::string& path);

// Why it cannot be told whether anything is at path (a folder on the way
// that cannot be searched); "" when it can.
std::string lookup_problem(const std::string& path);

// The target of the symbolic link at path when it points to nothing, else "".
std::string dangling_link_target(const std::string& path);

// Removes the file or symbolic link at path; "" when nothing is there.
std::string remove_file(const std::string& path);

// Removes path and, when it is a folder, everything in it; symbolic links
// are removed, never followed. "" when path does not exist.
std::string remove_tree(const std::string& path);

// Files whose names are gone, held open so that they are freed only when
// closed: a file system that frees a file slowly (one mounted to discard
// the blocks of every freed file) then holds up the close, not the removal.
// Closed by close_held_files or close_held_files_apart, else when it goes;
// never copied.
struct held_files {
    std::vector<int> handles;
    held_files() = default;
    ~held_files();
    held_files(const held_files&) = delete;
    held_files& operator=(const held_files&) = delete;
    held_files(held_files&& other) noexcept : handles(std::move(other.handles)) { other.handles.clear(); }
    held_files& operator=(held_files&& other) noexcept {
        handles.swap(other.handles);
        return *this;
    }  // what this held goes with other
};

// remove_tree, holding open in held the files whose last name goes with
// the folder (where the system allows; the others are freed at once).
std::string remove_tree_holding(const std::string& path, held_files& held);

// Closes the held files here, freeing them.
void close_held_files(held_files& held);

// For a program that ends soon after: the held files are freed after this
// returns, by a child process that holds them until then and ends by itself
// (it is not waited for; the system reaps it once the program has ended).
// Where no child can be made, they are freed here.
void close_held_files_apart(held_files& held);

// The lock of a set folder: one run of cursors writes into it at a time, and
// never while cursors-sheet reads it; readers share it. Held until released
// (or the process ends).
// Where the folder's file system keeps no locks at all (some network
// folders), it is not locked: the lock says why in no_locks, and the
// program goes on, saying so once.
struct folder_lock {
    long long handle = -1;  // the system's handle; -1 when not held
    std::string problem;    // why it is not held
    enum who { nobody, reader, writer } held_by = nobody;  // who has it, when that is why
    bool stopped = false;   // the wait was ended by stopped()
    std::string no_locks;   // the file system keeps no locks: the system's reason
};

// For a run: waits up to wait_ms for readers to finish, while no new reader
// starts (a waiting writer is not passed: a reader gets in only after it);
// another writer refuses it at once; stopped(), asked every few
// milliseconds, ends the wait.
folder_lock lock_folder_for_writing(const std::string& path, int wait_ms, const std::function<bool()>& stopped = {});

// For a reader: waits up to wait_ms for a writer to finish, or for one that
// waits to have had its turn.
folder_lock lock_folder_for_reading(const std::string& path, int wait_ms);

// The hidden file beside the folder's own lock that a waiting writer holds
// so that no new reader starts meanwhile; there only while one waits (on
// Windows it is the lock's file, gone once no program holds it).
extern const char* const lock_gate_name;

void release_folder_lock(folder_lock& lock);

// The current working folder's full path ("." when it cannot be told).
std::string working_folder();

// Writes the size bytes of data to the open file fd, in as many calls as it
// takes. Returns 0 when all are written, else the error number of the call
// that failed, or write_stalled when a call wrote nothing.
constexpr int write_stalled = -1;
int write_all(int fd, const void* data, std::size_t size);
