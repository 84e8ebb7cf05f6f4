#include "formats/read_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

std::string read_regular_file(const std::string& path, long long max_size, const std::string& too_large,
                              std::vector<unsigned char>& data) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_size > max_size) return too_large;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno);
    // One read of the size stat gave (less if the file shrank meanwhile).
    data.resize(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return "cannot be read";
    return "";
}
