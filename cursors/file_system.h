#pragma once
#include <cstddef>
#include <string>

// The operating system's file calls that the output writer needs, and only
// those. Every function returns "" on success, else the system's reason.
// Files are written as bytes, unchanged (binary on every platform).

// Creates or truncates path (new files get the usual 0666 less the umask),
// writes size bytes of data to it and closes it, checking every call.
std::string write_whole_file(const std::string& path, const void* data, std::size_t size);
