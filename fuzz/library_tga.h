#pragma once
// The graphics library's own TGA loader over bytes in memory, to compare the
// project's decoder with (the fuzzer fuzz_tga and the reader's tests).
#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace library_tga {

// A read-only PACKFILE over bytes in memory, so the loader reads exactly
// the bytes given.
struct memory_file {
    const std::vector<unsigned char>* data;
    std::size_t at;
};

inline memory_file& file_of(void* u) { return *static_cast<memory_file*>(u); }

inline int mem_close(void*) { return 0; }
inline int mem_getc(void* u) {
    memory_file& m = file_of(u);
    return m.at < m.data->size() ? (*m.data)[m.at++] : EOF;
}
inline int mem_ungetc(int c, void* u) {
    memory_file& m = file_of(u);
    if (m.at == 0) return EOF;
    --m.at;
    return c;
}
inline long mem_read(void* p, long n, void* u) {
    memory_file& m = file_of(u);
    const std::size_t count = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), m.data->size() - m.at);
    if (count) std::memcpy(p, m.data->data() + m.at, count);
    m.at += count;
    return static_cast<long>(count);
}
inline int mem_putc(int, void*) { return EOF; }
inline long mem_write(const void*, long, void*) { return 0; }
inline int mem_seek(void* u, int offset) {
    memory_file& m = file_of(u);
    if (offset < 0 || m.data->size() - m.at < static_cast<std::size_t>(offset)) return -1;
    m.at += static_cast<std::size_t>(offset);
    return 0;
}
inline int mem_eof(void* u) {
    memory_file& m = file_of(u);
    return m.at >= m.data->size();
}
inline int mem_error(void*) { return 0; }

inline const PACKFILE_VTABLE memory_vtable = {mem_close, mem_getc,   mem_ungetc, mem_read, mem_putc,
                                              mem_write, mem_seek, mem_eof,  mem_error};

}  // namespace library_tga

// What the library's load_tga_pf makes of data: a new bitmap the caller
// destroys, or nullptr when it refuses them.
inline BITMAP* load_with_library(const std::vector<unsigned char>& data) {
    library_tga::memory_file source{&data, 0};
    PACKFILE* f = pack_fopen_vtable(&library_tga::memory_vtable, &source);
    if (!f) return nullptr;
    BITMAP* bmp = load_tga_pf(f, nullptr);
    pack_fclose(f);
    return bmp;
}
