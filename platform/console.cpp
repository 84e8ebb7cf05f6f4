#include "platform/console.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>
#else
#include <unistd.h>
#endif

void show_utf8_on_console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    // The C runtime hands a console the text it is written in pieces (a byte
    // at a time, or each byte read as a character of its own), so that no
    // character of more than one byte came out whole: there the two streams
    // pass their bytes as they are, a buffer at a time (a console starts a
    // new line at a line feed alone). Into a file or a pipe they are written
    // as before, in text mode.
    for (FILE* stream : {stdout, stderr}) {
        DWORD mode = 0;
        if (!GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode)) continue;
        _setmode(_fileno(stream), _O_BINARY);
        setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    }
#endif
}

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(2) != 0;
#else
    return isatty(2) == 1;
#endif
}
