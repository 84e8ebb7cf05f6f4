#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A 64-bit hash that tells contents apart (not for security), made of
// pieces: FNV-1a's step over the standard library's hash of each piece, so
// that a piece of megabytes costs what that hash costs. Starts from
// content_hash_start.
constexpr std::uint64_t content_hash_start = 14695981039346656037u;
std::uint64_t content_hash(std::uint64_t hash, std::string_view piece);

// The content hash of text as 16 hex digits.
std::string hash_text(std::string_view text);
