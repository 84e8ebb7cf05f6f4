#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

// Every test runs on the display-less driver at depth 32, as a headless run does.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
    set_color_depth(32);
    return RUN_ALL_TESTS();
}
