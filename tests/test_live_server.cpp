// The live page's server through a raw socket: it answers a request only
// when the request names it by its own Host.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "page/live_server.h"

namespace {

// "HTTP/1.1 403 Forbidden..." gives 403; 0 for no reply.
int status_of(const std::string& reply) {
    const std::size_t space = reply.find(' ');
    return reply.rfind("HTTP/1.1 ", 0) == 0 && space != std::string::npos ? std::atoi(reply.c_str() + space + 1) : 0;
}

// The server's reply to request (which asks it to close), through a socket
// of the test's own on 127.0.0.1:port: a refusal whole, anything else up to
// the end of its header (an event stream would not end).
std::string reply_to(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(got));
            if (reply.find("\r\n\r\n") != std::string::npos && status_of(reply) != 403) break;
        }
    }
    close(fd);
    return reply;
}

struct host_case {
    std::string host_line;  // "" for none
    bool answered;
};

// A page of another site that a rebound name brings to the server names
// that site as its Host: only the server's own names, with its own port,
// are answered.
TEST(LiveServer, AnswersOnlyRequestsThatNameItsOwnHost) {
    // Any free port: others run the suite at the same time.
    started_live_server started = start_live_server(20000 + getpid() % 20000, false);
    ASSERT_EQ(started.problem, "");
    const std::string port = std::to_string(started.port);
    const std::string other_port = std::to_string(started.port == 65535 ? 1 : started.port + 1);
    const host_case cases[] = {
        {"Host: 127.0.0.1:" + port, true},
        {"Host: localhost:" + port, true},
        {"", false},
        {"Host: ", false},
        {"Host: 127.0.0.1", false},
        {"Host: localhost", false},
        {"Host: 127.0.0.1:" + other_port, false},
        {"Host: localhost:" + other_port, false},
        {"Host: 127.0.0.1:" + port + "0", false},
        {"Host: 127.0.0.1:" + port + ".example.com", false},
        {"Host: 127.0.0.1.example.com:" + port, false},
        {"Host: localhost.example.com:" + port, false},
        {"Host: example.com:" + port, false},
        {"Host: example.com", false},
        {"Host: [::1]:" + port, false},
        {"Host: 127.0.0.2:" + port, false},
    };
    for (const host_case& c : cases) {
        SCOPED_TRACE(c.host_line.empty() ? "no Host" : c.host_line);
        for (const char* target : {"/", "/set.json", "/events"}) {
            SCOPED_TRACE(target);
            const std::string reply = reply_to(
                started.port, std::string("GET ") + target + " HTTP/1.1\r\n" +
                                  (c.host_line.empty() ? "" : c.host_line + "\r\n") + "Connection: close\r\n\r\n");
            EXPECT_EQ(status_of(reply), c.answered ? 200 : 403) << reply.substr(0, 200);
            if (!c.answered) {
                EXPECT_NE(reply.find("\r\n\r\nnot this server's host\n"), std::string::npos) << reply;
            }
        }
    }
    stop_live_server(*started.server);
}

}  // namespace
