// The Windows side of file_system.h (file_system.cpp is the POSIX side).
// Paths are the program's narrow strings, UTF-8 text (the code page the
// programs' manifest asks for, windows/program.manifest), and reach Windows
// as UTF-16 through its wide calls. Faults that POSIX names too are told in
// the same words as there.
#include "platform/file_system.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& path) { return wide_text(path); }

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

// The reason for Windows error code, in POSIX's words where there are some.
std::string reason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::strerror(ENOENT);
        case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return std::strerror(EEXIST);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
        case ERROR_DIR_NOT_EMPTY: return std::strerror(ENOTEMPTY);
        case ERROR_WRITE_PROTECT: return std::strerror(EROFS);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "the file is open in another program";
        default: break;
    }
    wchar_t text[256] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text / sizeof text[0], nullptr);
    std::string message = utf8(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

std::string result(BOOL ok) { return ok ? "" : reason(GetLastError()); }

bool missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Removes folder and everything in it; links are removed, never followed.
std::string remove_folder(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return reason(GetLastError());
    std::string problem;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        const DWORD attributes = entry.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            problem = remove_folder(path);
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            problem = result(RemoveDirectoryW(path.c_str()));
        else
            problem = result(DeleteFileW(path.c_str()));
    } while (problem.empty() && FindNextFileW(find, &entry));
    FindClose(find);
    return problem.empty() ? result(RemoveDirectoryW(folder.c_str())) : problem;
}

// The stamp of an open file: its volume and file ID stand for the device
// and the inode, its last write time for the modification time, its
// attributes for the mode.
entry_stamp stamp_of_handle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return {};
    entry_stamp stamp;
    stamp.regular = !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    stamp.owned = true;
    stamp.size = static_cast<unsigned long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    stamp.modified = static_cast<long long>(static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                                            info.ftLastWriteTime.dwLowDateTime);
    stamp.device = info.dwVolumeSerialNumber;
    stamp.id = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.mode = info.dwFileAttributes;
    return stamp;
}

}  // namespace

entry_stamp stamp_of_entry(const std::string& path) {
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    entry_stamp stamp = stamp_of_handle(file);
    // A link gives no stamp; a folder its volume and ID alone.
    if ((stamp.mode & FILE_ATTRIBUTE_REPARSE_POINT) || GetFileType(file) != FILE_TYPE_DISK) stamp = {};
    CloseHandle(file);
    return stamp;
}

namespace {

// The last write time is read once the file is closed: the file system
// may set it as the handle closes.
file_written write_opened(const std::string& path, int flags, const void* data, std::size_t size) {
    const int fd = _wopen(wide(path).c_str(), flags | _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return {std::strerror(errno), {}};
    const int error = write_all(fd, data, size);
    std::string problem;
    if (error) problem = error == write_stalled ? "nothing could be written" : std::strerror(error);
    if (_close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
    if (!problem.empty()) return {problem, {}};
    return {"", stamp_of_entry(path)};
}

}  // namespace

file_written write_whole_file(const std::string& path, const void* data, std::size_t size) {
    return write_opened(path, _O_TRUNC, data, size);
}

// _O_EXCL opens with CREATE_NEW: anything at the name, a link or a junction
// too, makes it fail.
file_written write_new_file(const std::string& path, const void* data, std::size_t size) {
    return write_opened(path, _O_EXCL, data, size);
}

// Files are closed as they are written.
file_problem close_written_files() { return {}; }

// A plain rename never replaces a file on Windows; this form does, in one step.
std::string replace_file(const std::string& from, const std::string& to) {
    return result(MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Besides a folder and a read-only file, a file that another program holds
// open without letting others delete it cannot be replaced.
std::string replace_problem(const std::string& path) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return missing(code) ? "" : reason(code);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::strerror(EISDIR);
    if (attributes & FILE_ATTRIBUTE_READONLY) return std::strerror(EACCES);
    const HANDLE file = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return reason(GetLastError());
    CloseHandle(file);
    return "";
}

std::string make_folder(const std::string& path) { return result(CreateDirectoryW(wide(path).c_str(), nullptr)); }

namespace {

// The entry's file information, read from the entry itself, never through
// a link; false when it cannot be opened.
bool entry_information(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool read = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return read;
}

}  // namespace

// A new folder takes the permissions its parent passes on: Windows has no
// mode bits to narrow them by.
std::string make_private_folder(const std::string& path) {
    const std::string problem = make_folder(path);
    return problem.empty() ? private_folder_problem(path) : problem;
}

std::string private_folder_problem(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return reason(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link, not a folder";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "not a folder";
    return "";
}

std::string own_file_problem(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return reason(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link, not a file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "not a regular file";
    BY_HANDLE_FILE_INFORMATION info;
    if (!entry_information(path, info)) return reason(GetLastError());
    if (info.nNumberOfLinks != 1) return "a file with " + std::to_string(info.nNumberOfLinks) + " names";
    return "";
}

std::string folder_identity(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!entry_information(path, info)) return "";
    const unsigned long long index = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return std::to_string(info.dwVolumeSerialNumber) + " " + std::to_string(index);
}

std::string link_file(const std::string& from, const std::string& to) {
    return result(CreateHardLinkW(wide(to).c_str(), wide(from).c_str(), nullptr));
}

namespace {

// The regular file named path (not a folder or a link) opened for reading,
// its size in size; INVALID_HANDLE_VALUE when there is none. A pipe or a
// device swapped in is not read.
HANDLE open_regular_entry(const std::string& path, unsigned long long& size) {
    const std::wstring name = wide(path);
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &found) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return INVALID_HANDLE_VALUE;
    size = static_cast<unsigned long long>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) == FILE_TYPE_DISK) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

entry_match regular_file_holds(const std::string& path, const void* data, std::size_t size) {
    unsigned long long found_size = 0;
    const HANDLE file = open_regular_entry(path, found_size);
    if (file == INVALID_HANDLE_VALUE) return {};
    const entry_stamp stamp = stamp_of_handle(file);
    const unsigned char* expected = static_cast<const unsigned char*>(data);
    unsigned char chunk[1 << 14];
    bool same = found_size == size;
    for (std::size_t done = 0; same && done < size;) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(size - done, sizeof chunk));
        same = ReadFile(file, chunk, wanted, &got, nullptr) && got > 0 && std::memcmp(chunk, expected + done, got) == 0;
        done += got;
    }
    CloseHandle(file);
    return {same, stamp};
}

// Windows frees a file when its last handle closes, as POSIX does, but a
// file open without sharing deletion cannot be removed: nothing is held.
std::string remove_tree_holding(const std::string& path, held_files&) { return remove_tree(path); }
held_files::~held_files() = default;
void close_held_files(held_files& held) { held.handles.clear(); }
void close_held_files_apart(held_files& held) { held.handles.clear(); }

entry_bytes read_regular_entry(const std::string& path, std::size_t max_size) {
    unsigned long long size = 0;
    const HANDLE file = open_regular_entry(path, size);
    if (file == INVALID_HANDLE_VALUE) return {};
    entry_bytes entry{size <= max_size, {}, stamp_of_handle(file)};
    std::vector<unsigned char>& bytes = entry.bytes;
    if (entry.whole) bytes.resize(static_cast<std::size_t>(size));
    for (std::size_t done = 0; entry.whole && done < bytes.size();) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        entry.whole = ReadFile(file, bytes.data() + done, wanted, &got, nullptr) && got > 0;
        done += got;
    }
    CloseHandle(file);
    if (!entry.whole) bytes.clear();
    return entry;
}

bool entry_exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

entry_found look_up_entry(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return {true, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, false, ""};
    const DWORD code = GetLastError();
    return {false, false, missing(code), reason(code)};
}

std::vector<std::string> names_in_folder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(utf8(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool is_link(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string lookup_problem(const std::string& path) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return "";
    const DWORD code = GetLastError();
    return missing(code) ? "" : reason(code);
}

// Links on Windows are made by administrators, rarely by artists: one that
// points to nothing is reported as the file it stands for not being there.
std::string dangling_link_target(const std::string&) { return ""; }

std::string remove_file(const std::string& path) {
    if (DeleteFileW(wide(path).c_str())) return "";
    const DWORD code = GetLastError();
    return missing(code) ? "" : reason(code);
}

std::string remove_tree(const std::string& path) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return missing(code) ? "" : reason(code);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return result(DeleteFileW(name.c_str()));
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return result(RemoveDirectoryW(name.c_str()));
    return remove_folder(name);
}

// The lock's own file: the folder's lock is its first byte, the gate its
// second.
const char* const lock_gate_name = ".cursors-lock";

namespace {

constexpr DWORD folder_byte = 0;
constexpr DWORD gate_byte = 1;

bool try_lock(HANDLE file, DWORD flags, DWORD byte) {
    OVERLAPPED at{};
    at.Offset = byte;
    return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

void unlock(HANDLE file, DWORD byte) {
    OVERLAPPED at{};
    at.Offset = byte;
    UnlockFileEx(file, 0, 1, 0, &at);
}

bool only_readers(HANDLE file, DWORD byte) {
    if (!try_lock(file, 0, byte)) return false;
    unlock(file, byte);
    return true;
}

bool busy(DWORD code) { return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING; }
bool keeps_no_locks(DWORD code) { return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION; }

enum class lock_wait { taken, refused, stopped };

// Waits, trying every millisecond, for the byte; refused when the deadline
// passes, stopped when stopped() says so first; a writer gives up as soon
// as another writer holds it.
lock_wait wait_for_lock(HANDLE file, DWORD flags, DWORD byte, ULONGLONG deadline, const std::function<bool()>& stopped) {
    for (;;) {
        if (try_lock(file, flags, byte)) return lock_wait::taken;
        const DWORD code = GetLastError();
        if (!busy(code) || GetTickCount64() >= deadline) return lock_wait::refused;
        if ((flags & LOCKFILE_EXCLUSIVE_LOCK) && !only_readers(file, byte)) return lock_wait::refused;
        if (stopped && stopped()) return lock_wait::stopped;
        Sleep(1);
    }
}

// Whether the wait took the lock; a stop is noted in the lock.
bool waited_for_lock(folder_lock& lock, HANDLE file, DWORD flags, DWORD byte, ULONGLONG deadline,
                     const std::function<bool()>& stopped) {
    const lock_wait waited = wait_for_lock(file, flags, byte, deadline, stopped);
    if (waited == lock_wait::stopped) lock.stopped = true;
    return waited == lock_wait::taken;
}

// A folder cannot be locked itself: the lock is on a hidden file in it,
// .cursors-lock, which goes when the last process that opened it ends. A
// writer refuses another writer at once and waits for readers, holding the
// gate byte meanwhile so that no new reader starts; a reader passes the
// gate (waiting while a writer holds it), then waits for the folder's byte.
folder_lock take_folder_lock(const std::string& path, bool writing, int wait_ms, const std::function<bool()>& stopped) {
    folder_lock lock;
    const std::wstring name = wide(path) + L"\\.cursors-lock";
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A lock file that cannot be opened although it is there is on its
        // way out: a run holds it, and one that found it busy has closed it.
        if (code == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
            lock.held_by = folder_lock::writer;
        lock.problem = reason(code);
        return lock;
    }
    const DWORD flags = writing ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
    // A reader passes the gate first: a writer that waits holds it.
    if (!writing) {
        if (!waited_for_lock(lock, file, 0, gate_byte, deadline, stopped)) {
            lock.held_by = folder_lock::writer;
            lock.problem = reason(ERROR_LOCK_VIOLATION);
            CloseHandle(file);
            return lock;
        }
        unlock(file, gate_byte);
    }
    if (try_lock(file, flags, folder_byte)) {
        lock.handle = reinterpret_cast<long long>(file);
        return lock;
    }
    DWORD code = GetLastError();
    if (keeps_no_locks(code) || !busy(code)) {
        if (keeps_no_locks(code))
            lock.no_locks = reason(code);
        else
            lock.problem = reason(code);
        CloseHandle(file);
        return lock;
    }
    bool got = false;
    bool another_writer = writing && !only_readers(file, folder_byte);
    if (writing && !another_writer) {
        if (waited_for_lock(lock, file, LOCKFILE_EXCLUSIVE_LOCK, gate_byte, GetTickCount64() + 50, stopped)) {
            got = waited_for_lock(lock, file, flags, folder_byte, deadline, stopped);
            unlock(file, gate_byte);
        } else {
            another_writer = !lock.stopped && !only_readers(file, gate_byte);
        }
    } else if (!writing) {
        got = waited_for_lock(lock, file, flags, folder_byte, deadline, stopped);
    }
    if (got) {
        lock.handle = reinterpret_cast<long long>(file);
        return lock;
    }
    lock.held_by = writing && !another_writer && only_readers(file, folder_byte) ? folder_lock::reader : folder_lock::writer;
    lock.problem = reason(ERROR_LOCK_VIOLATION);
    CloseHandle(file);
    return lock;
}

}  // namespace

folder_lock lock_folder_for_writing(const std::string& path, int wait_ms, const std::function<bool()>& stopped) {
    return take_folder_lock(path, true, wait_ms, stopped);
}

folder_lock lock_folder_for_reading(const std::string& path, int wait_ms) {
    return take_folder_lock(path, false, wait_ms, {});
}

void release_folder_lock(folder_lock& lock) {
    if (lock.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
    lock.handle = -1;
}

std::string working_folder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> path(size + 1);
    if (size == 0 || GetCurrentDirectoryW(size + 1, path.data()) == 0) return ".";
    return utf8(path.data());
}

// One call writes at most INT_MAX bytes.
int write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned int chunk = size < INT_MAX ? static_cast<unsigned int>(size) : INT_MAX;
        const int written = _write(fd, at, chunk);
        if (written < 0) return errno;
        if (written == 0) return write_stalled;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

