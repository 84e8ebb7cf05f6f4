#include "page/live_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "page/live_set.h"
#include "page/page_encoders.h"
#include "page/page_text.h"
#include "page/preview_page_assets.h"
#include "platform/listen_socket.h"
#include "platform/path_text.h"

namespace {

constexpr const char* listen_address = "127.0.0.1";
constexpr int free_ports_tried = 64;
// A stream whose page has gone is found out by the next write.
constexpr auto heartbeat_interval = std::chrono::seconds(2);
constexpr auto streams_end_wait = std::chrono::seconds(2);
constexpr int stream_threads = 24;
// The library's wait for the next request on a kept connection does not
// look at a stop: an idle connection that a browser keeps holds the stop up
// until this time has passed.
constexpr int keep_alive_seconds = 1;

// What a stream has told its page.
struct stream_state {
    std::string id;  // the set id it last told
    long long version = -1;
    long long problems_version = -1;
    long long notices_version = -1;
    std::set<std::string> known;
};

}  // namespace

struct live_server {
    httplib::Server http;
    std::thread listening;
    int port = 0;
    std::string start_token;  // new at each start: a page of an earlier server reloads
    std::mutex mutex;
    std::condition_variable changed;
    std::string id;
    std::shared_ptr<const live_set> set = std::make_shared<live_set>();
    std::mutex publishing;      // one publish at a time, for pictures
    encoded_pictures pictures;  // of the last set read
    std::vector<std::string> problems;
    long long problems_version = 0;
    bool problems_of_reading = false;  // the set could not be read: the next set that can takes them away
    std::string notices = "[]";        // as JSON
    long long notices_version = 0;
    bool stopped = false;
    bool ended = false;
    int streams = 0;
};

namespace {

std::string random_token() {
    std::random_device device;
    return hash_text(std::to_string(device()) + ":" + std::to_string(device()) + ":" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// The folder's real path, so that two names of one folder give one set id.
std::string real_path_of(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path_of(folder), error);
    return error ? folder : text_of(real);
}

void append_string_list(std::string& out, const std::vector<std::string>& list) {
    out += '[';
    for (const std::string& s : list) {
        append_json_text(out, s);
        out += ',';
    }
    if (!list.empty()) out.pop_back();
    out += ']';
}

// The page: the preview page's own HTML, style and script with the live
// part, which may also reach this server for the event stream.
std::string served_page(const std::string& id, const live_set& set, const std::vector<std::string>& problems,
                        const std::string& notices, std::string& problem) {
    std::string start = "{\"id\":";
    append_json_text(start, id);
    start += ",\"version\":" + std::to_string(set.version) + ",\"hashes\":";
    append_string_list(start, set.hashes);
    start += ",\"problems\":";
    append_string_list(start, problems);
    start += ",\"notices\":" + notices + '}';
    std::string script(live_page_js());
    const std::size_t marker = script.find("/*@live@*/");
    if (marker == std::string::npos) {
        problem = "the live script lacks its marker";
        return "";
    }
    script.replace(marker, 10, start);
    script += '\n';
    script += preview_page_js();
    std::string html = with_encoders(std::string(preview_page_html()));
    const std::string closed = "script-src 'unsafe-inline'\"";
    const std::size_t policy = html.find(closed);
    if (policy == std::string::npos) {
        problem = "the page's template lacks its policy";
        return "";
    }
    html.insert(policy + closed.size() - 1, "; connect-src 'self'");
    const std::string style = std::string(preview_page_css()) + std::string(live_page_css());
    return filled_page(std::move(html), style, script, page_data_text(set.gadgets, set.images, set.name, set.sources), problem);
}

// event: NAME, data: one line of JSON.
std::string event_text(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

std::string set_event(const live_set& set, stream_state& state) {
    std::string data = "{\"version\":" + std::to_string(set.version) + ",\"gadgets\":" + set.gadgets +
                       ",\"sources\":" + set.sources + ",\"hashes\":";
    append_string_list(data, set.hashes);
    data += ",\"images\":[";
    for (std::size_t i = 0; i < set.images.size(); ++i) {
        if (state.known.insert(set.hashes[i]).second) {
            data += '"';
            data += set.images[i];
            data += '"';
        } else {
            data += "\"\"";
        }
        data += ',';
    }
    if (!set.images.empty()) data.pop_back();
    data += "]}";
    state.version = set.version;
    return event_text("set", data);
}

std::string problems_event(const std::vector<std::string>& lines) {
    std::string data = "{\"lines\":";
    append_string_list(data, lines);
    data += '}';
    return event_text("problems", data);
}

// One turn of a stream: waits for news (or the heartbeat's time) and sends
// it. False ends the stream.
bool stream_turn(live_server& server, stream_state& state, httplib::DataSink& sink) {
    std::string hello, news, end;
    std::shared_ptr<const live_set> set;
    {
        std::unique_lock<std::mutex> lock(server.mutex);
        if (state.id == server.id)
            server.changed.wait_for(lock, heartbeat_interval, [&] {
                return server.stopped || server.id != state.id || server.set->version != state.version ||
                       server.problems_version != state.problems_version ||
                       server.notices_version != state.notices_version;
            });
        if (state.id != server.id) {
            std::string data = "{\"id\":";
            append_json_text(data, server.id);
            hello = event_text("hello", data + '}');
            state.id = server.id;
        }
        if (server.set->version != state.version) set = server.set;
        if (server.problems_version != state.problems_version) {
            news = problems_event(server.problems);
            state.problems_version = server.problems_version;
        }
        if (server.notices_version != state.notices_version) {
            news += event_text("notices", "{\"notices\":" + server.notices + '}');
            state.notices_version = server.notices_version;
        }
        if (server.stopped) end = event_text("stopped", "{}");
    }
    std::string text = hello + (set && end.empty() ? set_event(*set, state) : "") + news + end;
    if (text.empty()) text = ":\n\n";
    if (!sink.is_writable() || !sink.write(text.data(), text.size())) return false;
    if (!end.empty()) sink.done();
    return true;
}

// The stream starts from what the page has: the set of its version when it
// is still the one on show, else nothing.
void open_stream(live_server& server, const httplib::Request& request, httplib::Response& response) {
    auto state = std::make_shared<stream_state>();
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (request.get_param_value("id") == server.id &&
            request.get_param_value("v") == std::to_string(server.set->version)) {
            state->version = server.set->version;
            state->known.insert(server.set->hashes.begin(), server.set->hashes.end());
        }
        ++server.streams;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [&server, state](std::size_t, httplib::DataSink& sink) { return stream_turn(server, *state, sink); },
        [&server](bool) {
            std::lock_guard<std::mutex> lock(server.mutex);
            --server.streams;
            server.changed.notify_all();
        });
}

void send_page(live_server& server, httplib::Response& response) {
    std::string id;
    std::shared_ptr<const live_set> set;
    std::vector<std::string> problems;
    std::string notices;
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        id = server.id;
        set = server.set;
        problems = server.problems;
        notices = server.notices;
    }
    std::string problem;
    const std::string page = served_page(id, *set, problems, notices, problem);
    if (!problem.empty()) {
        response.status = 500;
        response.set_content(problem + "\n", "text/plain; charset=utf-8");
        return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
}

void send_set(live_server& server, httplib::Response& response) {
    std::shared_ptr<const live_set> set;
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        set = server.set;
    }
    stream_state nothing_known;
    std::string data = set_event(*set, nothing_known);
    data = data.substr(data.find("data: ") + 6);
    data.resize(data.size() - 2);
    response.set_header("Cache-Control", "no-store");
    response.set_content(data, "application/json");
}

// GET alone, and only with this server's own Host (a page of another site
// that a rebound name brings here is refused).
httplib::Server::HandlerResponse screen_request(const live_server& server, const httplib::Request& request,
                                                httplib::Response& response) {
    if (request.method != "GET") {
        response.status = 405;
        response.set_header("Allow", "GET");
        response.set_content("only GET is answered\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::string host = request.get_header_value("Host");
    const std::string port = ":" + std::to_string(server.port);
    if (host != "127.0.0.1" + port && host != "localhost" + port) {
        response.status = 403;
        response.set_content("not this server's host\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    return httplib::Server::HandlerResponse::Unhandled;
}

void route(live_server& server) {
    server.http.new_task_queue = [] { return new httplib::ThreadPool(stream_threads); };
    server.http.set_keep_alive_timeout(keep_alive_seconds);
    server.http.set_socket_options(
        [](socket_t socket) { set_listening_socket_options(static_cast<std::uintptr_t>(socket)); });
    server.http.set_pre_routing_handler(
        [&server](const httplib::Request& request, httplib::Response& response) {
            return screen_request(server, request, response);
        });
    server.http.Get("/", [&server](const httplib::Request&, httplib::Response& response) {
        send_page(server, response);
    });
    server.http.Get("/set.json", [&server](const httplib::Request&, httplib::Response& response) {
        send_set(server, response);
    });
    server.http.Get("/events", [&server](const httplib::Request& request, httplib::Response& response) {
        open_stream(server, request, response);
    });
}

// Binds port, or the next free one after it when any will do.
std::string bind_port(live_server& server, int port, bool port_given) {
    const int last = port_given ? port : std::min(port + free_ports_tried - 1, 65535);
    for (int p = port; p <= last; ++p) {
        if (server.http.bind_to_port(listen_address, p)) {
            server.port = p;
            return "";
        }
        const socket_failure failure = last_socket_failure();
        if (port_given)
            return failure.address_in_use || failure.reason.empty()
                       ? "port " + std::to_string(p) + " is taken"
                       : "cannot listen on port " + std::to_string(p) + ": " + failure.reason;
    }
    return "no free port from " + std::to_string(port) + " to " + std::to_string(last);
}

}  // namespace

void live_server_deleter::operator()(live_server* server) const {
    stop_live_server(*server);
    delete server;
}

started_live_server start_live_server(int port, bool port_given) {
    live_server_ptr server(new live_server);
    server->start_token = random_token();
    server->id = server->start_token + "-";
    route(*server);
    if (port < 1 || port > 65535) {
        server->ended = true;
        return {nullptr, 0, "port " + std::to_string(port) + " is not a port (1 to 65535)"};
    }
    const std::string problem = bind_port(*server, port, port_given);
    if (!problem.empty()) {
        server->ended = true;
        return {nullptr, 0, problem};
    }
    live_server* s = server.get();
    server->listening = std::thread([s] { s->http.listen_after_bind(); });
    const int bound = server->port;
    return {std::move(server), bound, ""};
}

namespace {

// Sends open pages the set read, or its problem.
void publish_read(live_server& server, const std::string& folder, const live_set_read& read) {
    if (!read.set) {
        publish_problems(server, {read.problem_line});
        std::lock_guard<std::mutex> lock(server.mutex);
        server.problems_of_reading = true;
        return;
    }
    const std::string id = server.start_token + "-" + hash_text(real_path_of(folder));
    std::lock_guard<std::mutex> lock(server.mutex);
    if (server.problems_of_reading) {
        server.problems.clear();
        ++server.problems_version;
        server.problems_of_reading = false;
    }
    read.set->version = server.set->version + 1;
    read.set->name = text_of(path_of(real_path_of(folder)).filename());
    server.id = id;
    server.set = read.set;
    server.changed.notify_all();
}

}  // namespace

void publish_set(live_server& server, const std::string& folder) {
    std::lock_guard<std::mutex> one_at_a_time(server.publishing);
    publish_read(server, folder, read_live_set(folder, &server.pictures));
}

void publish_committed_set(live_server& server, const std::string& folder, const std::string& description,
                           const frame_file_bytes& frames) {
    std::lock_guard<std::mutex> one_at_a_time(server.publishing);
    publish_read(server, folder, read_committed_set(folder, description, frames, &server.pictures));
}

void publish_problems(live_server& server, const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> lock(server.mutex);
    server.problems = lines;
    ++server.problems_version;
    server.problems_of_reading = false;
    server.changed.notify_all();
}

void publish_notices(live_server& server, const std::vector<live_notice>& notices) {
    std::string data = "[";
    for (const live_notice& notice : notices) {
        data += "{\"kind\":";
        append_json_text(data, notice.kind);
        data += ",\"source\":";
        append_json_text(data, notice.source);
        data += ",\"cursors\":";
        append_string_list(data, notice.cursors);
        data += ",\"frames\":[";
        for (const int frame : notice.frames) data += std::to_string(frame) + ',';
        if (!notice.frames.empty()) data.pop_back();
        data += "],\"text\":";
        append_json_text(data, notice.text);
        data += "},";
    }
    if (!notices.empty()) data.pop_back();
    data += ']';
    std::lock_guard<std::mutex> lock(server.mutex);
    if (data == server.notices) return;
    server.notices = std::move(data);
    ++server.notices_version;
    server.changed.notify_all();
}

void stop_live_server(live_server& server) {
    {
        std::unique_lock<std::mutex> lock(server.mutex);
        if (server.ended) return;
        server.ended = true;
        server.stopped = true;
        server.changed.notify_all();
        // Each open page is told before the server goes.
        server.changed.wait_for(lock, streams_end_wait, [&] { return server.streams == 0; });
    }
    server.http.stop();
    if (server.listening.joinable()) server.listening.join();
}
