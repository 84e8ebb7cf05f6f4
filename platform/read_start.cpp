#include "platform/read_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

#ifdef _WIN32
// Opening never waits on Windows; files are read as bytes.
constexpr int open_flags = O_RDONLY | O_BINARY;
#else
// Opening a FIFO for reading would wait for a writer.
constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// Up to n bytes at fd, to the end of the file, or what went wrong.
file_start read_up_to(int fd, std::size_t n) {
    file_start start;
    start.bytes.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const auto got = read(fd, start.bytes.data() + done, static_cast<unsigned>(n - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {{}, std::strerror(errno)};
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    start.bytes.resize(done);
    return start;
}

// A file open for reading and its size, or -1 and why: it cannot be
// opened, or is not a regular file.
struct opened_file {
    int fd = -1;
    long long size = 0;
    std::string problem;
};

opened_file open_regular(const std::string& path) {
    struct stat st {};
    const int fd = open(path.c_str(), open_flags);
    if (fd < 0) {
        const int error = errno;
        // Windows will not open a folder at all.
        return {-1, 0, stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? "not a regular file" : std::strerror(error)};
    }
    std::string problem;
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    if (problem.empty()) return {fd, static_cast<long long>(st.st_size), ""};
    close(fd);
    return {-1, 0, problem};
}

}  // namespace

file_start read_file_start(const std::string& path, std::size_t n) {
    const opened_file opened = open_regular(path);
    if (opened.fd < 0) return {{}, opened.problem};
    file_start start = read_up_to(opened.fd, n);
    close(opened.fd);
    return start;
}

whole_file read_whole_file(const std::string& path, long long max_size) {
    const opened_file opened = open_regular(path);
    if (opened.fd < 0) return {{}, opened.problem, false};
    if (opened.size > max_size) {
        close(opened.fd);
        return {{}, "", true};
    }
    // One read of the size fstat gave (less if the file shrank meanwhile).
    file_start start = read_up_to(opened.fd, static_cast<std::size_t>(opened.size));
    close(opened.fd);
    return {std::move(start.bytes), std::move(start.problem), false};
}
