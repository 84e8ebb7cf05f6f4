#pragma once
#include <memory>
#include <string>
#include <vector>

#include "page/live_set.h"

// The live page of a watching run: the preview page that cursors-sheet
// writes, served on the loopback interface (127.0.0.1) together with the
// set's data and an event stream that carries each new set to open pages.
// It serves only what it names, refuses any Host but its own, answers GET
// alone, and no request changes anything.

struct live_server;

struct live_server_deleter {
    void operator()(live_server* server) const;
};
using live_server_ptr = std::unique_ptr<live_server, live_server_deleter>;

struct started_live_server {
    live_server_ptr server;
    int port = 0;
    std::string problem;  // why it could not start (the port asked for is taken, ...)
};

// What the server takes on at once. Each connection has a thread of its
// own, so that an open stream or a slow client holds up no one else; the
// counts bound the memory. A stream past most_streams is told the server is
// busy (the page says so and tries again later), a connection past
// most_connections waits for one to end.
struct live_server_limits {
    int most_streams = 64;
    int most_connections = 256;
    // A stream is sent a comment when it has been quiet this long; a page
    // that has gone is found out sooner, within dead_stream_check_ms.
    int heartbeat_ms = 10000;
    int dead_stream_check_ms = 250;
};

// The default port; with port_given false the next free one after it is
// taken when it is busy, with port_given true exactly `port` or a problem.
constexpr int live_page_port = 8717;
started_live_server start_live_server(int port, bool port_given, const live_server_limits& limits = {});

// Reads the finished set in folder (as cursors-sheet does, under the
// folder's shared lock) and sends open pages what changed.
void publish_set(live_server& server, const std::string& folder);

// The same for the set a run has just committed in folder, as the run hands
// it over (read_committed_set in live_set.h).
void publish_committed_set(live_server& server, const std::string& folder, const committed_set& committed);

// Shows the problem lines of a rerun whose sources are bad on open pages;
// the last good set stays on show. An empty list takes the banner away.
void publish_problems(live_server& server, const std::vector<std::string>& lines);

// A notice of the watching run as the page shows it: on the cards of the
// cursors it names, or else in the page's status.
struct live_notice {
    std::string kind;
    std::string source;
    std::vector<std::string> cursors;
    std::vector<int> frames;
    std::string text;  // the terminal's line without "cursors: "
};

// Shows the notices of the last run (or of the waiting) on open pages, in
// place of the earlier ones.
void publish_notices(live_server& server, const std::vector<live_notice>& notices);

// Tells open pages that the program has stopped and ends every stream.
void stop_live_server(live_server& server);
