// The Windows side of folder_watch.h: one ReadDirectoryChangesW a folder,
// each without its subfolders (Wine reports nothing below the top of a
// recursive one), overlapped, all waited on together.
#include "platform/folder_watch.h"

#include <windows.h>

#include <map>
#include <memory>

#include "platform/wide_text.h"

namespace {

std::wstring wide(const std::string& text) { return wide_text(text); }

// The length is passed because names in a notification have no terminating zero. The first call
// only measures: one UTF-16 unit for é gives n = 2, and the second call fills those two bytes.
std::string utf8(const wchar_t* text, int length) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), n, nullptr, nullptr);
    return result;
}

std::string reason(DWORD code) { return "Windows error " + std::to_string(code); }

// A change of attributes alone is not asked for, so unlike on Linux it brings no event.
const DWORD watched_changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// One folder under watch, with the buffer its pending read fills.
struct watched_folder {
    // While a read is pending the system writes to both pending and buffer, so this object must
    // stay at one address; the map therefore holds it through a unique_ptr.
    HANDLE folder = INVALID_HANDLE_VALUE;
    OVERLAPPED pending{};
    alignas(DWORD) char buffer[32768];

    // The order matters: cancel the read, wait until the system has let go of pending and buffer,
    // then close the handles. Freeing the memory without the wait would let a late completion
    // write into it.
    ~watched_folder() {
        if (folder != INVALID_HANDLE_VALUE) {
            CancelIoEx(folder, &pending);
            DWORD ignored = 0;
            GetOverlappedResult(folder, &pending, &ignored, TRUE);
            CloseHandle(folder);
        }
        if (pending.hEvent) CloseHandle(pending.hEvent);
    }
};

bool start_read(watched_folder& watched) {
    // The event is a manual-reset one and stays signalled after a finished read until it is
    // cleared here.
    ResetEvent(watched.pending.hEvent);
    // True means only that the read is queued; its result comes later through the event.
    return ReadDirectoryChangesW(watched.folder, watched.buffer, sizeof watched.buffer, FALSE, watched_changes, nullptr,
                                 &watched.pending, nullptr);
}

}  // namespace

struct folder_watch {
    std::map<int, std::unique_ptr<watched_folder>> folders;
};

void folder_watch_deleter::operator()(folder_watch* watch) const { delete watch; }

folder_watch_ptr make_folder_watch() { return folder_watch_ptr(new folder_watch); }

// Erasing runs the destructor of watched_folder, which may wait briefly for the cancelled read.
void unwatch_folder(folder_watch& watch, int id) { watch.folders.erase(id); }

std::string watch_folder(folder_watch& watch, int id, const std::string& path) {
    unwatch_folder(watch, id);
    auto watched = std::make_unique<watched_folder>();
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and FILE_SHARE_DELETE lets
    // other programs rename or remove it while it is watched.
    watched->folder =
        CreateFileW(wide(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched->folder == INVALID_HANDLE_VALUE) return reason(GetLastError());
    watched->pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // GetLastError is read before the destructor of watched runs, so the clean-up calls cannot
    // change the reported code.
    if (!watched->pending.hEvent || !start_read(*watched)) return reason(GetLastError());
    // Only the pointer moves; the read already under way keeps its buffer.
    watch.folders[id] = std::move(watched);
    return "";
}

namespace {

change_kind kind_of(DWORD action) {
    switch (action) {
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME: return change_kind::removed;
        case FILE_ACTION_RENAMED_NEW_NAME: return change_kind::complete;
        default: return change_kind::under_way;  // added or modified: no word of the writer's close
    }
}

// The names in a filled buffer; an empty one means the system dropped them.
void read_names(int id, const watched_folder& watched, DWORD size, folder_changes& changes) {
    // The read succeeded but had more changes than fit the buffer, so there is no record to parse.
    if (size == 0) {
        changes.lost = true;
        return;
    }
    for (DWORD at = 0;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watched.buffer + at);
        // FileNameLength is in bytes: 10 stands for 5 UTF-16 units.
        changes.changes.push_back({id, utf8(info->FileName, static_cast<int>(info->FileNameLength / sizeof(WCHAR))),
                                   kind_of(info->Action)});
        if (info->NextEntryOffset == 0) return;
        // The offset counts from the current record, not from the start of the buffer; 0 marks the
        // last one.
        at += info->NextEntryOffset;
    }
}

}  // namespace

folder_changes wait_for_changes(folder_watch& watch, int wait_ms) {
    folder_changes changes;
    std::vector<HANDLE> events;
    for (const auto& [id, watched] : watch.folders) events.push_back(watched->pending.hEvent);
    // WaitForMultipleObjects refuses an empty list and would return at once, so the time is slept
    // away instead.
    if (events.empty()) {
        Sleep(static_cast<DWORD>(wait_ms));
        return changes;
    }
    if (WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, static_cast<DWORD>(wait_ms)) ==
        WAIT_TIMEOUT)
        return changes;
    // Folders to drop are collected first, since erasing one inside the loop would invalidate its
    // iterator.
    std::vector<int> gone;
    for (auto& [id, watched] : watch.folders) {
        DWORD size = 0;
        // The wait above ends with the first event, but several reads may have finished, so each
        // is asked without waiting.
        if (WaitForSingleObject(watched->pending.hEvent, 0) != WAIT_OBJECT_0) continue;
        // A failed read is taken to mean that the folder is gone.
        if (!GetOverlappedResult(watched->folder, &watched->pending, &size, FALSE)) {
            gone.push_back(id);
            continue;
        }
        read_names(id, *watched, size, changes);
        // The new read reuses the buffer, so the names must be copied out before it starts.
        // Changes made between two reads are kept by the system for the open handle.
        if (!start_read(*watched)) gone.push_back(id);
    }
    for (const int id : gone) {
        watch.folders.erase(id);
        changes.changes.push_back({id, "", change_kind::removed});
    }
    return changes;
}

namespace {

std::int64_t ticks(const LARGE_INTEGER& time) { return time.QuadPart; }

std::int64_t ticks(const FILETIME& time) {
    // The high half is widened before the shift: high 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

}  // namespace

file_look look_at_file(const std::string& path) {
    // Asking for attributes alone, with all sharing allowed, works even on a file another program
    // is writing. The flag lets folders be opened too.
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    file_look look;
    if (GetFileInformationByHandle(file, &info)) {
        look.there = true;
        look.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
        look.modified = ticks(info.ftLastWriteTime);
        look.device = info.dwVolumeSerialNumber;
        look.file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        // If this query fails, changed stays 0 and the rest of the look still counts.
        if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) look.changed = ticks(basic.ChangeTime);
    }
    CloseHandle(file);
    return look;
}

bool folder_is_remote(const std::string& path) {
    wchar_t full[MAX_PATH] = L"";
    wchar_t volume[MAX_PATH] = L"";
    if (!GetFullPathNameW(wide(path).c_str(), MAX_PATH, full, nullptr)) return false;
    if (!GetVolumePathNameW(full, volume, MAX_PATH)) return false;
    return GetDriveTypeW(volume) == DRIVE_REMOTE;
}
