/*
 * Moves the reader's bytes to the caller, even on failure, and folds its two failure signals into
 * one message.
 */
#include "formats/read_file.h"

#include <utility>

#include "platform/read_start.h"

std::string read_regular_file(const std::string& path, long long max_size, const std::string& too_large,
                              std::vector<unsigned char>& data) {
    whole_file file = read_whole_file(path, max_size);
    data = std::move(file.bytes);
    return file.too_large ? too_large : file.problem;
}
