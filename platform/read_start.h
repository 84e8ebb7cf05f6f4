#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The first bytes of a file, or what is wrong.
struct file_start {
    std::vector<unsigned char> bytes;
    std::string problem;
};

// Reads the first n bytes of the regular file at path (fewer when it is
// shorter) without blocking: a pipe or a device under that name is not
// waited on but named "not a regular file".
file_start read_file_start(const std::string& path, std::size_t n);
