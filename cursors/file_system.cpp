/*
 * Writes a buffer to a file with POSIX calls, looping until every byte is taken and returning the
 * text of the first error.
 */
#include "file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string write_whole_file(const std::string& path, const void* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    const char* at = static_cast<const char*>(data);
    std::string problem;
    while (size > 0 && problem.empty()) {
        const ssize_t written = write(fd, at, size);
        // Interrupted by a signal before writing anything: at and size are unchanged, so the same
        // write is repeated.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            problem = std::strerror(errno);
        else if (written == 0)
            problem = "nothing could be written";
        else {
            // A write may be partial: if 4 of 10 bytes went out, the next call starts 4 further on
            // with 6 left.
            at += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    // close can report a delayed write error, but must not replace an earlier one.
    if (close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem;
}
