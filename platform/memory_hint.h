#pragma once
#include <cstddef>

// Asks the system to back the whole huge pages within the size bytes from
// start with huge pages, for memory that is written all over at once: it is
// then set up in a few steps instead of thousands. Only a hint: systems
// without it, and ranges holding no whole huge page, go without.
void prefer_huge_pages(const void* start, std::size_t size);

// For a process that runs long and starts short-lived threads again and
// again: their allocations come from one pool instead of one pool for each
// thread the allocator sees at a time, which otherwise keeps growing.
void share_one_memory_pool();

// Gives the memory freed since back to the system, where the allocator can.
void return_free_memory();
