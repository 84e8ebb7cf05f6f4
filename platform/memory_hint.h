#pragma once
#include <cstddef>

// Asks the system to back the whole huge pages within the size bytes from
// start with huge pages, for memory that is written all over at once: it is
// then set up in a few steps instead of thousands. Only a hint: systems
// without it, and ranges holding no whole huge page, go without.
void prefer_huge_pages(const void* start, std::size_t size);
