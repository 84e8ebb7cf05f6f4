#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace {

std::string cannot_write(int error) { return std::string("cannot be written: ") + std::strerror(error ? error : EIO); }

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
