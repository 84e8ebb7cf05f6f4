#include "platform/read_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

#ifdef _WIN32
// Opening never waits on Windows; files are read as bytes.
constexpr int open_flags = O_RDONLY | O_BINARY;
#else
// Opening a FIFO for reading would wait for a writer.
constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// Reads up to n bytes at fd into bytes, to the end of the file.
std::string read_up_to(int fd, std::size_t n, std::vector<unsigned char>& bytes) {
    bytes.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const auto got = read(fd, bytes.data() + done, static_cast<unsigned>(n - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return "";
}

// Opens path for reading and checks that it is a regular file; -1 and the
// problem when it is not.
int open_regular(const std::string& path, struct stat& st, std::string& problem) {
    const int fd = open(path.c_str(), open_flags);
    if (fd < 0) {
        const int error = errno;
        // Windows will not open a folder at all.
        problem = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? "not a regular file" : std::strerror(error);
        return -1;
    }
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    if (problem.empty()) return fd;
    close(fd);
    return -1;
}

}  // namespace

file_start read_file_start(const std::string& path, std::size_t n) {
    file_start start;
    struct stat st {};
    const int fd = open_regular(path, st, start.problem);
    if (fd < 0) return start;
    start.problem = read_up_to(fd, n, start.bytes);
    close(fd);
    if (!start.problem.empty()) start.bytes.clear();
    return start;
}

whole_file read_whole_file(const std::string& path, long long max_size) {
    whole_file file;
    struct stat st {};
    const int fd = open_regular(path, st, file.problem);
    if (fd < 0) return file;
    file.too_large = st.st_size > max_size;
    // One read of the size fstat gave (less if the file shrank meanwhile).
    if (!file.too_large) file.problem = read_up_to(fd, static_cast<std::size_t>(st.st_size), file.bytes);
    close(fd);
    if (!file.problem.empty() || file.too_large) file.bytes.clear();
    return file;
}
