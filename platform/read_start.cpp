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

}  // namespace

file_start read_file_start(const std::string& path, std::size_t n) {
    file_start start;
    const int fd = open(path.c_str(), open_flags);
    if (fd < 0) {
        start.problem = std::strerror(errno);
        return start;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        start.problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        start.problem = "not a regular file";
    else
        start.problem = read_up_to(fd, n, start.bytes);
    close(fd);
    if (!start.problem.empty()) start.bytes.clear();
    return start;
}
