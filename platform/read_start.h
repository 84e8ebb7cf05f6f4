#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Reading files that an artist names, without hanging on one that is not a
// plain file (a FIFO swapped in, a device).

// The first bytes of a file, or what is wrong.
struct file_start {
    std::vector<unsigned char> bytes;
    std::string problem;
};

// Reads the first n bytes of the regular file at path (fewer when it is
// shorter) without blocking: a pipe or a device under that name is not
// waited on but named "not a regular file".
file_start read_file_start(const std::string& path, std::size_t n);

// Reads the whole of the regular file at path, without blocking as above,
// when it holds at most max_size bytes; too_large tells when it holds more.
struct whole_file {
    std::vector<unsigned char> bytes;
    std::string problem;
    bool too_large = false;
};
whole_file read_whole_file(const std::string& path, long long max_size);
