#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace {

std::string cannot_write(int error) { return std::string("cannot be written: ") + std::strerror(error ? error : EIO); }

// A new file path.tmp-XXXXXX (the Xs made unique) open for writing, with
// the mode a plain create would give: its descriptor and name, or -1 and
// the error number.
struct temporary_file {
    int fd = -1;
    std::string path;
    int error = 0;
};

// On Windows, files have no mode bits: mkstemp's file is as a plain create
// makes it, and its narrow call reads the name in the process's code page,
// UTF-8.
temporary_file create_temporary(const std::string& path) {
    temporary_file made{-1, path + ".tmp-XXXXXX", 0};
    made.fd = mkstemp(made.path.data());
    if (made.fd < 0) {
        const int error = errno;
        return {-1, "", error};
    }
#ifndef _WIN32
    // mkstemp makes the file for its owner alone
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(made.fd, 0666 & ~mask);
#endif
    return made;
}

}  // namespace

std::string write_output_file(const std::string& path, const void* data, std::size_t size) {
    const temporary_file made = create_temporary(path);
    if (made.fd < 0) return cannot_write(made.error);
    const int fd = made.fd;
    const std::string& temporary = made.path;
    const int written = write_all(fd, data, size);
    int error = written == write_stalled ? ENOSPC : written;
    if (close(fd) != 0 && !error) error = errno;
    const std::string problem = error ? cannot_write(error) : replace_file(temporary, path);
    if (problem.empty()) return "";
    unlink(temporary.c_str());
    return error ? problem : "cannot be written: " + problem;
}

bool same_stamp(const entry_stamp& a, const entry_stamp& b) {
    return a.regular == b.regular && a.owned == b.owned && a.size == b.size && a.modified == b.modified &&
           a.device == b.device && a.id == b.id && a.mode == b.mode;
}
