// The live page's server through raw sockets, in this process: only its own
// Host, nothing served in parts, one answer a connection, no framing, and
// open streams or slow clients that hold up no one else. Every wait is for
// an answer, with a generous time limit.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "page/live_server.h"

namespace {

// The port passed to start_live_server. Requests and Host values are built from started.port,
// which the server reports back, so a test must not assume it got this very number.
constexpr int first_port = 28717;
// In seconds. It limits each single recv, not a whole read, and also bounds the retries for a
// stream in the last test.
constexpr int answer_wait_s = 30;

// A connection to 127.0.0.1:port; closed when it goes.
struct connection {
    int fd = -1;
    // A failed connect leaves fd at -1, which send_text turns into false, so the test stops or
    // fails at its send and not on an empty answer later.
    explicit connection(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval wait{answer_wait_s, 0};
        // Without a receive time limit a silent server would block recv for good. With it recv
        // returns -1, which both read loops take as the end.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Ports travel in network byte order: 28717 is 0x702d, so the bytes in memory must be 70
        // then 2d whatever the machine's own order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~connection() {
        if (fd >= 0) close(fd);
    }
    // A copy would close the same descriptor twice, and by then the number may belong to another
    // connection. Streams that outlive a scope are therefore held by unique_ptr.
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    bool send_text(const std::string& text) const {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test process. A partly sent text counts as failure.
        return fd >= 0 && send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrives until the server closes (or the wait is over); closed
    // tells which.
    std::string read_all(bool* closed = nullptr) const {
        std::string out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // Zero is an orderly close. A reset counts too, since a server that closes with
                // requests still unread can cause one. A timeout leaves EAGAIN in errno, so closed
                // becomes false.
                if (closed) *closed = n == 0 || errno == ECONNRESET;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // What arrives until the text holds part (or the server closes, or the wait is over).
    std::string read_until(const std::string& part) const {
        std::string out;
        char buffer[4096];
        // The search runs over all that has arrived, so a part split between two recv calls is
        // still found. The result may run on past the part.
        while (out.find(part) == std::string::npos) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

std::string request(const std::string& target, const std::string& host, const std::string& more = "") {
    // An empty host leaves the Host line out altogether, which is not the same as an empty value.
    // Text in more must be whole header lines, each with its own \r\n, because the blank line
    // follows directly.
    return "GET " + target + " HTTP/1.1\r\n" + (host.empty() ? "" : "Host: " + host + "\r\n") + more + "\r\n";
}

int status_of(const std::string& answer) {
    // rfind from position 0 matches at the very start alone. In "HTTP/1.1 200 OK" the digits stand
    // at 9 to 11; an empty or foreign answer gives 0, which no case expects.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string head_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n")); }

std::string body_of(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LiveServer : public testing::Test {
protected:
    // Each test calls this first: get and open_stream need the port and host it sets.
    void start(const live_server_limits& limits = {}) {
        started = start_live_server(first_port, false, limits);
        ASSERT_TRUE(started.server) << started.problem;
        host = "127.0.0.1:" + std::to_string(started.port);
    }
    std::string get(const std::string& target, const std::string& more = "") const {
        connection c(started.port);
        EXPECT_TRUE(c.send_text(request(target, host, more)));
        // Reading to the end relies on the server closing after its answer; a connection left open
        // would cost the full wait.
        return c.read_all();
    }
    // A stream open and greeted (or told the server is busy).
    std::unique_ptr<connection> open_stream(std::string* greeting = nullptr) const {
        auto c = std::make_unique<connection>(started.port);
        EXPECT_TRUE(c->send_text(request("/events", host)));
        // A blank line ends an event. The head's \r\n\r\n holds no two adjacent \n, so the read
        // goes past the head and stops after the first event.
        const std::string text = c->read_until("\n\n");
        if (greeting) *greeting = text;
        // The caller owns the stream: dropping the pointer closes the socket, which is how a test
        // plays a page that has gone.
        return c;
    }

    started_live_server started;
    std::string host;
};

TEST_F(LiveServer, AnswersItsOwnHostAlone) {
    start();
    const std::string port = std::to_string(started.port);
    // The right address with a neighbouring port must be refused as well, so the port has to take
    // part in the comparison. The last case, with text after the port, catches a check of the
    // beginning alone.
    const std::string other_port = std::to_string(started.port + 1);
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200},     {"localhost:" + port, 200},
        {"", 403},                      {"evil.example", 403},
        {"evil.example:" + port, 403},  {"127.0.0.1:" + other_port, 403},
        {"localhost", 403},             {"127.0.0.1", 403},
        {"[::1]:" + port, 403},         {"127.0.0.1:" + port + ".evil.example", 403},
    };
    for (const auto& c : cases)
        for (const std::string target : {"/", "/set.json"}) {
            connection to(started.port);
            ASSERT_TRUE(to.send_text(request(target, c.host)));
            EXPECT_EQ(status_of(to.read_all()), c.status) << target << " Host: '" << c.host << "'";
        }
}

TEST_F(LiveServer, ServesNothingInParts) {
    start();
    const std::string whole = get("/set.json");
    ASSERT_EQ(status_of(whole), 200);
    const std::string body = body_of(whole);
    ASSERT_FALSE(body.empty());
    std::string many = "bytes=";
    // Each "0-" asks for the whole body, so a server that honoured this line would send it 2700
    // times. The line comes to 8105 characters once the last comma is gone.
    for (int i = 0; i < 2700; ++i) many += "0-,";
    many.pop_back();
    // The longest line a request may have, of ranges as short as they come.
    std::string longest = "bytes=0-";
    while (longest.size() + 2 < 8000) longest += ",-";
    // longest grows by two from 8 and stops at 7998, since one more step would reach 8000. The
    // short ranges cover a start, a tail, an open end, two pieces and a start far out.
    for (const std::string& range : {many, longest, std::string("bytes=0-4"), std::string("bytes=-5"),
                                     std::string("bytes=3-"), std::string("bytes=0-4,6-9"),
                                     std::string("bytes=99999999-")})
        for (const std::string target : {"/", "/set.json"}) {
            const std::string answer = get(target, "Range: " + range + "\r\n");
            const std::string what = target + " Range: " + range.substr(0, 24);
            EXPECT_EQ(status_of(answer), 200) << what;
            EXPECT_EQ(head_of(answer).find("Content-Range"), std::string::npos) << what;
            if (target == std::string("/set.json")) {
                EXPECT_EQ(body_of(answer), body) << what;
            }
            // A status of 200 would not show a body repeated for each range, so the size is held
            // below four times that of a plain answer.
            EXPECT_LT(answer.size(), 4 * get(target).size()) << what;
        }
}

TEST_F(LiveServer, EachConnectionIsOneAnswerThenClosed) {
    start();
    const std::string port = std::to_string(started.port);
    const struct {
        std::vector<std::string> requests;
        int status;  // of the one answer
    } cases[] = {
        {{request("/set.json", host), request("/nope", host), request("/", "evil.example")}, 200},
        {{request("/nope", host), request("/set.json", host)}, 404},
        {{request("/", "evil.example"), request("/set.json", host)}, 403},
        {{"POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 3\r\n\r\nabc", request("/", host)}, 405},
        {{"BREW / HTTP/1.1\r\n\r\n", request("/", host)}, 400},
    };
    for (const auto& c : cases) {
        std::string together;
        // All requests go out in one send, so the later ones may already be waiting when the first
        // is answered. The status expected is that of the first, and the others must stay
        // unanswered.
        for (const std::string& r : c.requests) together += r;
        connection to(started.port);
        ASSERT_TRUE(to.send_text(together));
        bool closed = false;
        const std::string answer = to.read_all(&closed);
        EXPECT_TRUE(closed) << c.requests[0];
        EXPECT_EQ(status_of(answer), c.status) << c.requests[0];
        // The space after the version matters: a status line has it, while a request line ends in
        // "HTTP/1.1\r\n" and would not be counted if quoted in a body.
        EXPECT_EQ(count_of(answer, "HTTP/1.1 "), 1) << answer;
        EXPECT_NE(head_of(answer).find("Connection: close"), std::string::npos) << c.requests[0];
    }
}

TEST_F(LiveServer, NoAnswerMayBeFramed) {
    start();
    // A raw socket sends "/../" as written, where a browser would tidy the path first.
    std::vector<std::string> answers = {get("/"), get("/set.json"), get("/nope"), get("/../cursors.gaf.txt")};
    {
        connection to(started.port);
        ASSERT_TRUE(to.send_text(request("/", "evil.example")));
        answers.push_back(to.read_all());
    }
    {
        connection to(started.port);
        ASSERT_TRUE(to.send_text("POST / HTTP/1.1\r\nHost: " + host + "\r\n\r\n"));
        answers.push_back(to.read_all());
    }
    std::string stream;
    // The text read by open_stream begins with the response head, so the stream's headers can be
    // checked while it stays open.
    const auto open = open_stream(&stream);
    answers.push_back(stream);
    for (const std::string& answer : answers) {
        const std::string head = head_of(answer);
        EXPECT_NE(head.find("Content-Security-Policy: frame-ancestors 'none'"), std::string::npos) << head;
        EXPECT_NE(head.find("X-Frame-Options: DENY"), std::string::npos) << head;
    }
}

TEST_F(LiveServer, OpenStreamsAndSlowClientsHoldUpNoOne) {
    live_server_limits limits;
    // Above the 30 streams opened below, so none is turned away and what is tested is waiting, not
    // the limit.
    limits.most_streams = 40;
    start(limits);
    std::vector<std::unique_ptr<connection>> held;
    for (int i = 0; i < 30; ++i) {
        std::string greeting;
        held.push_back(open_stream(&greeting));
        ASSERT_NE(greeting.find("event: hello"), std::string::npos) << i;
    }
    // Clients that have sent part of a request and wait.
    for (int i = 0; i < 24; ++i) {
        held.push_back(std::make_unique<connection>(started.port));
        // Cut inside a header name, with no blank line, so the server cannot have a whole request.
        // With the 30 streams, 54 connections are now held open.
        ASSERT_TRUE(held.back()->send_text("GET / HTTP/1.1\r\nHo"));
    }
    const std::string page = get("/");
    EXPECT_EQ(status_of(page), 200);
    // The closing tag shows that the page came to its end and not just its head.
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_EQ(status_of(get("/set.json")), 200);
}

TEST_F(LiveServer, StreamsPastTheMostAreToldTheServerIsBusy) {
    live_server_limits limits;
    limits.most_streams = 3;
    start(limits);
    std::vector<std::unique_ptr<connection>> streams;
    for (int i = 0; i < limits.most_streams; ++i) {
        std::string greeting;
        streams.push_back(open_stream(&greeting));
        EXPECT_NE(greeting.find("event: hello"), std::string::npos) << i;
    }
    // The three streams must still be held here; letting one go could free a place and turn the
    // busy answer into a greeting.
    connection past(started.port);
    ASSERT_TRUE(past.send_text(request("/events", host)));
    bool closed = false;
    const std::string answer = past.read_all(&closed);
    EXPECT_TRUE(closed);
    // The refusal is an ordinary 200 with an event in it, because a browser's EventSource hands on
    // no events from an error status.
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_NE(answer.find("event: busy\ndata: {\"most\":3}\n\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("event: hello"), std::string::npos);
    EXPECT_EQ(status_of(get("/")), 200);
}

// With a heartbeat that never comes in the test's time, the streams of
// pages that have gone are found out by looking at their connections.
TEST_F(LiveServer, StreamsOfGonePagesAreFreedWithoutAWrite) {
    live_server_limits limits;
    limits.most_streams = 3;
    // An hour, against at most 30 seconds of retries for each stream, so no heartbeat write can be
    // what uncovers a closed connection.
    limits.heartbeat_ms = 3600 * 1000;
    start(limits);
    // The vector dies at the end of each round and closes its three streams. Rounds 1 and 2 can
    // fill all three places again only if the server has let the old ones go.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<connection>> streams;
        for (int i = 0; i < limits.most_streams; ++i) {
            std::string greeting;
            // The server may notice a closed connection a little later, so a busy answer is no
            // failure yet: the refused connection is dropped and a new one tried 20 ms later until
            // the time is up.
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(answer_wait_s);
                 std::chrono::steady_clock::now() < end;) {
                streams.push_back(open_stream(&greeting));
                if (greeting.find("event: hello") != std::string::npos) break;
                streams.pop_back();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_NE(greeting.find("event: hello"), std::string::npos) << "round " << round << ", stream " << i;
        }
    }
}

}  // namespace
