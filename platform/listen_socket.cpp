/*
 * Covers two socket jobs that differ between Winsock and POSIX: setting the address option of a
 * listening socket, which must happen before bind to count, and turning the last error into a flag
 * and a text.
 */
#include "platform/listen_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#endif

#ifdef _WIN32
void set_listening_socket_options(std::uintptr_t socket) {
    const BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

socket_failure last_socket_failure() {
    // Read before anything else, as later system calls may overwrite it.
    const int error = WSAGetLastError();
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0,
                   text, sizeof text, nullptr);
    std::string reason = text;
    // System messages end in a full stop and a line break, which callers should not get.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return {error == WSAEADDRINUSE || error == WSAEACCES, reason};
}
#else
void set_listening_socket_options(std::uintptr_t socket) {
    const int yes = 1;
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

socket_failure last_socket_failure() {
    const int error = errno;
    return {error == EADDRINUSE, std::strerror(error)};
}
#endif
