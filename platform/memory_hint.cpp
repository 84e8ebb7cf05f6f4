/*
 * Passes memory hints to Linux and glibc; elsewhere the calls do nothing.
 */
#include "platform/memory_hint.h"

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdint>

void prefer_huge_pages(const void* start, std::size_t size) {
#ifdef __linux__
    constexpr std::uintptr_t huge = 2 << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    // Rounds the start up and the end down to 2 MiB: 5 MiB from address 1 MiB gives 2 to 6 MiB.
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + size) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

void share_one_memory_pool() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void return_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
