/*
 * Sets the console's output code page on Windows; elsewhere does nothing.
 */
#include "platform/console.h"

#ifdef _WIN32
#include <windows.h>
#endif

void show_utf8_on_console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}
