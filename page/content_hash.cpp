/*
 * Folds pieces into a running hash and spells it as hex.
 */
#include "page/content_hash.h"

#include <functional>

std::uint64_t content_hash(std::uint64_t hash, std::string_view piece) {
    return (hash ^ std::hash<std::string_view>()(piece)) * 1099511628211u;
}

std::string hash_text(std::string_view text) {
    std::uint64_t h = content_hash(content_hash_start, text);
    static const char hex[] = "0123456789abcdef";
    std::string out(16, '0');
    // The lowest four bits go last, so leading zeros are kept.
    for (int i = 15; i >= 0; --i, h >>= 4) out[i] = hex[h & 15];
    return out;
}
