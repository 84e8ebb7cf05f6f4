// The Windows side of file_system.h (file_system.cpp is the POSIX side).
// Paths are the program's narrow strings, in the process's code page, as
// the C runtime and the rest of the program take them.
#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

std::string write_whole_file(const std::string& path, const void* data, std::size_t size) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return std::strerror(errno);
    const char* at = static_cast<const char*>(data);
    std::string problem;
    while (size > 0 && problem.empty()) {
        const unsigned int chunk = size < INT_MAX ? static_cast<unsigned int>(size) : INT_MAX;
        const int written = _write(fd, at, chunk);
        if (written < 0)
            problem = std::strerror(errno);
        else if (written == 0)
            problem = "nothing could be written";
        else {
            at += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    if (_close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
    return problem;
}
