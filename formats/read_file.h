#pragma once
#include <string>
#include <vector>

// Reads the whole of a regular file of at most max_size bytes into data.
// Returns "" on success, else what is wrong (too_large when it is larger).
std::string read_regular_file(const std::string& path, long long max_size, const std::string& too_large,
                              std::vector<unsigned char>& data);
