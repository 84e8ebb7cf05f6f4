#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace {

std::string cannot_write(int error) { return std::string("cannot be written: ") + std::strerror(error ? error : EIO); }

int create_temporary(const std::string& path, std::string& temporary) {
    temporary = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return -1;
#ifndef _WIN32  // Windows files have no mode bits.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
#endif
    return fd;
}

bool write_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string write_output_file(const std::string& path, const void* data, std::size_t size) {
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return cannot_write(errno);
    int error = write_all(fd, static_cast<const char*>(data), size) ? 0 : errno;
    if (close(fd) != 0 && !error) error = errno;
    const std::string problem = error ? cannot_write(error) : replace_file(temporary, path);
    if (problem.empty()) return "";
    unlink(temporary.c_str());
    return error ? problem : "cannot be written: " + problem;
}
