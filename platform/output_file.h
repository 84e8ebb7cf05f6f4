#pragma once
#include <cstddef>
#include <string>

// Writes size bytes of data to path through a new temporary file beside it
// (path.tmp-XXXXXX, with the mode a plain create would give), renamed over
// path only once it is complete: a failure leaves an earlier file at path as
// it was and no temporary file. Returns "" or "cannot be written: REASON".
std::string write_output_file(const std::string& path, const void* data, std::size_t size);
