/*
 * Queues descriptors for one worker thread, started when a file is handed over and none is
 * running, and keeps the first close error until it is asked for. Callers fill the queue and the
 * worker empties it, both under the closer's lock and woken through its one condition variable.
 * Waiting for the closes drains the queue, ends the worker and hands back the stored error, after
 * which a new batch can begin.
 */
#include "platform/background_close.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t most_waiting = 32;

struct open_file {
    int fd;
    std::string path;
};

struct closer {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<open_file> waiting;
    bool stopping = false;
    std::thread thread;
    int error = 0;
    std::string failed_path;

    ~closer() { stop(); }

    void stop() {
        {
            const std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
        // Cleared after the join, or a worker started for a later batch would end as soon as it
        // found its queue empty.
        stopping = false;
    }
};

closer& the_closer() {
    static closer c;
    return c;
}

// The errno of a failed close, else 0. Starting the write-back is only a
// hint: where the file system cannot, the data is written out as usual.
int close_file(int fd) {
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return close(fd) == 0 ? 0 : errno;
}

void note_result(closer& c, int error, std::string path) {
    if (error && !c.error) {
        c.error = error;
        c.failed_path = std::move(path);
    }
}

void close_waiting_files(closer& c) {
    std::unique_lock<std::mutex> held(c.lock);
    for (;;) {
        c.changed.wait(held, [&c] { return c.stopping || !c.waiting.empty(); });
        // Stopping alone does not end the loop: files still queued are closed first.
        if (c.waiting.empty()) return;
        open_file file = std::move(c.waiting.front());
        c.waiting.pop_front();
        c.changed.notify_all();
        // A close can be slow; callers can queue more files meanwhile.
        held.unlock();
        const int error = close_file(file.fd);
        held.lock();
        note_result(c, error, std::move(file.path));
    }
}

}  // namespace

void close_in_background(int fd, const std::string& path) {
    closer& c = the_closer();
    std::unique_lock<std::mutex> held(c.lock);
    if (!c.thread.joinable()) {
        try {
            c.thread = std::thread(close_waiting_files, std::ref(c));
        } catch (const std::system_error&) {
            note_result(c, close_file(fd), path);
            return;
        }
    }
    // With 32 files queued, the caller blocks here until the worker takes one.
    c.changed.wait(held, [&c] { return c.waiting.size() < most_waiting; });
    c.waiting.push_back({fd, path});
    c.changed.notify_all();
}

file_problem wait_for_background_closes() {
    closer& c = the_closer();
    c.stop();
    // Read after the join, so the worker no longer writes these fields.
    const int error = std::exchange(c.error, 0);
    std::string path = std::exchange(c.failed_path, "");
    if (!error) return {};
    return {path, std::strerror(error)};
}
