// Writes a copy of a TGA image stretched to another height, for timing runs
// with a taller blue:  bench-stretch-blue SRC DST HEIGHT

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int height = argc == 4 ? std::atoi(argv[3]) : 0;
    if (height < 1) {
        std::fprintf(stderr, "usage: bench-stretch-blue SRC DST HEIGHT\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
    set_color_depth(32);
    set_color_conversion(COLORCONV_NONE);
    BITMAP* src = load_bitmap(argv[1], nullptr);
    if (!src || bitmap_color_depth(src) != 32) {
        std::fprintf(stderr, "bench-stretch-blue: cannot load %s as a 32-bit image\n", argv[1]);
        return 1;
    }
    BITMAP* dst = create_bitmap(src->w, height);
    stretch_blit(src, dst, 0, 0, src->w, src->h, 0, 0, dst->w, dst->h);
    const int failed = save_bitmap(argv[2], dst, nullptr);
    destroy_bitmap(dst);
    destroy_bitmap(src);
    return failed ? 1 : 0;
}
END_OF_MAIN()
