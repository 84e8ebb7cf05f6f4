// Start-up probes, to see what a process costs before it does any work:
//   bench-start-up-plain            a C++ program that returns at once
//   bench-start-up linked           linked like cursors, returns at once
//   bench-start-up library          also starts the library as a headless
//                                   run does (the windowed attempt, then the
//                                   display-less driver) and shuts it down

#ifdef WITH_ALLEGRO
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <cstring>

int main(int argc, char** argv) {
#ifdef WITH_ALLEGRO
    if (argc > 1 && std::strcmp(argv[1], "library") == 0) {
        if (allegro_init() != 0 && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
        set_color_depth(32);
        allegro_exit();
    } else if (argc > 1 && std::strcmp(argv[1], "linked") != 0) {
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
