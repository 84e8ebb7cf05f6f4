/*
 * Reads through read_whole_file, substituting the caller's wording for oversized files and
 * dropping bytes on failure.
 */
#include "formats/read_file.h"

whole_file read_regular_file(const std::string& path, long long max_size, const std::string& too_large) {
    whole_file file = read_whole_file(path, max_size);
    if (file.too_large) file.problem = too_large;
    if (!file.problem.empty()) file.bytes.clear();
    return file;
}
