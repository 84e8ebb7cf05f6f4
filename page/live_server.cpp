#include "page/live_server.h"

// Not served yet: every call is accepted and does nothing.
struct live_server {};

void live_server_deleter::operator()(live_server* server) const { delete server; }

started_live_server start_live_server(int port, bool) { return {live_server_ptr(new live_server), port, ""}; }

void publish_set(live_server&, const std::string&) {}

void publish_problems(live_server&, const std::vector<std::string>&) {}

void stop_live_server(live_server&) {}
