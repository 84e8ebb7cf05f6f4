#pragma once
#include <string>

#include "platform/read_start.h"

// Reads the whole of a regular file of at most max_size bytes: its bytes,
// or what is wrong (too_large when it is larger) and none.
whole_file read_regular_file(const std::string& path, long long max_size, const std::string& too_large);
