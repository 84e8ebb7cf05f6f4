#pragma once
#include <cstdint>
#include <string>

// A listening TCP socket of the live page, given as the system's handle.

// Lets a restarted program take its port again at once, but never lets two
// programs listen on one port: SO_REUSEADDR on Linux (and no SO_REUSEPORT),
// SO_EXCLUSIVEADDRUSE alone on Windows.
void set_listening_socket_options(std::uintptr_t socket);

// Why the last socket call of this thread failed.
struct socket_failure {
    bool address_in_use;  // another socket listens on the address
    std::string reason;   // the system's words
};
socket_failure last_socket_failure();
