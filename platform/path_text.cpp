/*
 * Converts between UTF-8 text and filesystem paths, turning a filesystem_error from a failed
 * conversion into an empty result.
 */
#include "platform/path_text.h"

std::filesystem::path path_of(const std::string& text) {
    try {
        return std::filesystem::u8path(text);
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

std::string text_of(const std::filesystem::path& path) {
    try {
        return path.u8string();
    } catch (const std::filesystem::filesystem_error&) {
        return "";
    }
}
