// Start-up probes, to see what a process costs before it does any work:
//   bench-start-up-plain            a C++ program that returns at once
//   bench-start-up linked           linked like cursors, returns at once
//   bench-start-up display-less     also starts and stops the library's
//                                   display-less driver, as a headless run does
//   bench-start-up windowed-attempt first tries allegro_init, which fails
//                                   without a display, then as above

#ifdef WITH_ALLEGRO
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <cstring>

int main(int argc, char** argv) {
#ifdef WITH_ALLEGRO
    const char* mode = argc > 1 ? argv[1] : "";
    const bool attempt = std::strcmp(mode, "windowed-attempt") == 0;
    if (attempt || std::strcmp(mode, "display-less") == 0) {
        if ((!attempt || allegro_init() != 0) && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
        set_color_depth(32);
        allegro_exit();
    } else if (std::strcmp(mode, "linked") != 0) {
        return 2;
    }
#else
    if (argc > 1 && std::strcmp(argv[1], "never") == 0) return 2;
#endif
    return 0;
}
#ifdef WITH_ALLEGRO
END_OF_MAIN()
#endif
