#include "page/live_server.h"

// The connections the system holds for the server before it takes them:
// tabs opened at once, or many streams, would otherwise wait a second for
// the system to try again.
#define CPPHTTPLIB_LISTEN_BACKLOG 256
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
#include "platform/thread_start.h"

namespace {

constexpr const char* listen_address = "127.0.0.1";
constexpr int free_ports_tried = 64;
constexpr auto streams_end_wait = std::chrono::seconds(2);
constexpr auto connections_end_wait = std::chrono::seconds(2);
// The page's own policy (in its template) cannot keep other sites from
// framing it: only a header can.
constexpr const char* frame_policy = "frame-ancestors 'none'";
// The library reads a Range header with a regular expression whose matching
// recurses once for each range: the longest header line (8 KB) takes some
// 2 MB of stack, more than a thread has by default on Windows, and some
// 12 MB under the sanitizers.
constexpr std::size_t connection_stack_bytes = 32u << 20;
// How long a page told that the server is busy waits before it tries again.
constexpr int busy_retry_ms = 5000;

// The connections being answered, each on a thread of its own.
struct connection_count {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

// The library's task queue as one thread a connection, at most `most` at
// once: an open stream or a client that sends its request a byte at a time
// holds its own thread alone. A connection past `most` waits (in the
// system's queue of the listening socket) for one to end.
class connection_threads : public httplib::TaskQueue {
public:
    connection_threads(std::shared_ptr<connection_count> count, int most) : count_(std::move(count)), most_(most) {}

    void enqueue(std::function<void()> fn) override {
        {
            std::unique_lock<std::mutex> lock(count_->mutex);
            count_->changed.wait(lock, [&] { return count_->running < most_; });
            ++count_->running;
        }
        auto job = std::make_shared<std::function<void()>>(std::move(fn));
        if (!start_detached_thread([count = count_, job] {
                (*job)();
                ended(*count);
            }, connection_stack_bytes)) {
            // No thread to be had: answered here, the others waiting.
            (*job)();
            ended(*count_);
        }
    }

    // The listening has stopped: waits a while for the connections that
    // remain (a client that sends nothing more is given up on by the
    // library's read timeout).
    void shutdown() override {
        std::unique_lock<std::mutex> lock(count_->mutex);
        count_->changed.wait_for(lock, connections_end_wait, [&] { return count_->running == 0; });
    }

private:
    static void ended(connection_count& count) {
        std::lock_guard<std::mutex> lock(count.mutex);
        --count.running;
        count.changed.notify_all();
    }

    std::shared_ptr<connection_count> count_;
    int most_;
};

// What a stream has told its page.
struct stream_state {
    std::string id;  // the set id it last told
    long long version = -1;
    long long problems_version = -1;
    long long notices_version = -1;
    std::set<std::string> known;
    std::chrono::steady_clock::time_point last_sent = std::chrono::steady_clock::now();
};

}  // namespace

struct live_server {
    httplib::Server http;
    std::thread listening;
    live_server_limits limits;
    std::shared_ptr<connection_count> connections = std::make_shared<connection_count>();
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
    // A folder that cannot be resolved keeps the name it was given, so publishing still works.
    return error ? folder : text_of(real);
}

void append_string_list(std::string& out, const std::vector<std::string>& list) {
    out += '[';
    for (const std::string& s : list) {
        append_json_text(out, s);
        out += ',';
    }
    // Drops the comma after the last item; on an empty list this would eat the opening bracket
    // instead.
    if (!list.empty()) out.pop_back();
    out += ']';
}

// What the live script starts from, in the page's data: the set's id and
// version, the hash of each image, the problem lines and the notices on show.
std::string live_start_text(const std::string& id, const live_set& set, const std::vector<std::string>& problems,
                            const std::string& notices) {
    std::string start = "{\"id\":";
    append_json_text(start, id);
    start += ",\"version\":" + std::to_string(set.version) + ",\"hashes\":";
    append_string_list(start, set.hashes);
    start += ",\"problems\":";
    append_string_list(start, problems);
    start += ",\"notices\":" + notices;
    start += ",\"busy_retry_ms\":" + std::to_string(busy_retry_ms) + '}';
    return start;
}

// The page: the preview page's own HTML, style and script with the live
// part laid over them, which may also reach this server for its stream.
std::string served_page(const std::string& id, const live_set& set, const std::vector<std::string>& problems,
                        const std::string& notices, std::string& problem) {
    const std::string script = std::string(live_page_js()) + "\n" + std::string(preview_page_js());
    const std::string style = std::string(preview_page_css()) + std::string(live_page_css());
    const std::string data =
        page_data_text(set.gadgets, set.images, live_start_text(id, set, problems, notices), set.name, set.sources);
    const std::string encoders = page_encoders_js();
    const page_places places{style, script, data, "connect-src 'self'", encoders};
    return filled_page(preview_page_html(), places, problem);
}

// event: NAME, data: one line of JSON.
std::string event_text(const char* name, const std::string& data) {
    return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

// The set as a page takes it, the one value of both the stream's "set"
// event and /set.json: the images known (to the stream) are left empty.
std::string set_json(const live_set& set, std::set<std::string>& known) {
    std::string data = "{\"version\":" + std::to_string(set.version) + ",\"gadgets\":" + set.gadgets +
                       ",\"sources\":" + set.sources + ",\"hashes\":";
    append_string_list(data, set.hashes);
    data += ",\"images\":[";
    for (std::size_t i = 0; i < set.images.size(); ++i) {
        if (known.insert(set.hashes[i]).second) {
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
    return data;
}

std::string problems_event(const std::vector<std::string>& lines) {
    std::string data = "{\"lines\":";
    append_string_list(data, lines);
    data += '}';
    return event_text("problems", data);
}

// One turn of a stream: waits a little for news and sends it, or a comment
// when the stream has been quiet for the heartbeat's time. A page that has
// gone is found out within a turn. False ends the stream.
bool stream_turn(live_server& server, stream_state& state, httplib::DataSink& sink) {
    std::string hello, news, end;
    std::shared_ptr<const live_set> set;
    {
        std::unique_lock<std::mutex> lock(server.mutex);
        if (state.id == server.id)
            server.changed.wait_for(lock, std::chrono::milliseconds(server.limits.dead_stream_check_ms), [&] {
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
    std::string text = hello;
    if (set && end.empty()) {
        text += event_text("set", set_json(*set, state.known));
        state.version = set->version;
    }
    text += news + end;
    const auto now = std::chrono::steady_clock::now();
    if (text.empty() && now - state.last_sent >= std::chrono::milliseconds(server.limits.heartbeat_ms)) text = ":\n\n";
    if (!sink.is_writable()) return false;
    if (text.empty()) return true;
    if (!sink.write(text.data(), text.size())) return false;
    state.last_sent = now;
    if (!end.empty()) sink.done();
    return true;
}

// A stream past the most the server takes is told so and ended; the page
// says so and tries again later.
void refuse_stream(httplib::Response& response, int most) {
    response.set_header("Cache-Control", "no-store");
    response.set_content("retry: " + std::to_string(busy_retry_ms) + "\n" +
                             event_text("busy", "{\"most\":" + std::to_string(most) + "}"),
                         "text/event-stream");
}

// The stream starts from what the page has: the set of its version when it
// is still the one on show, else nothing.
void open_stream(live_server& server, const httplib::Request& request, httplib::Response& response) {
    auto state = std::make_shared<stream_state>();
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (server.stopped) {
            response.set_content(event_text("stopped", "{}"), "text/event-stream");
            return;
        }
        if (server.streams >= server.limits.most_streams) {
            refuse_stream(response, server.limits.most_streams);
            return;
        }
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
    std::set<std::string> nothing_known;
    response.set_header("Cache-Control", "no-store");
    response.set_content(set_json(*set, nothing_known), "application/json");
}

// GET alone, and only with this server's own Host (a page of another site
// that a rebound name brings here is refused). Every answer, refusals too,
// forbids framing the page and is sent whole.
httplib::Server::HandlerResponse screen_request(const live_server& server, const httplib::Request& request,
                                                httplib::Response& response) {
    // The library has read a Range header into ranges before any handler:
    // many ranges of one body made an answer many times its size. The
    // request is the library's own object, given here as const; nothing is
    // served in parts.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_header("Content-Security-Policy", frame_policy);
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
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
    return httplib::Server::HandlerResponse::Unhandled;
}

void route(live_server& server) {
    server.http.new_task_queue = [&server] {
        return new connection_threads(server.connections, server.limits.most_connections);
    };
    // One request a connection, answered with Connection: close: the
    // library reads each request of a connection afresh, so that requests
    // sent together behind the first were lost. A browser opens another.
    server.http.set_keep_alive_max_count(1);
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
    // A given port gets a single try. Otherwise 8717 leads to tries up to 8780, and 65500 stops at
    // 65535.
    const int last = port_given ? port : std::min(port + free_ports_tried - 1, 65535);
    for (int p = port; p <= last; ++p) {
        if (server.http.bind_to_port(listen_address, p)) {
            server.port = p;
            return "";
        }
        // Asked for right after the failed bind, before other calls can replace the system's last
        // error.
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
    std::unique_lock<std::mutex> lock(server->connections->mutex);
    // A connection still answered uses the server: the process is ending, and
    // the server is left to it.
    if (server->connections->running > 0) return;
    lock.unlock();
    delete server;
}

started_live_server start_live_server(int port, bool port_given, const live_server_limits& limits) {
    live_server_ptr server(new live_server);
    server->limits = limits;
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
    // Held during the whole read, since the read uses pictures. Pages and streams need only mutex,
    // so they go on being served meanwhile. The order is publishing first, then mutex.
    std::lock_guard<std::mutex> one_at_a_time(server.publishing);
    publish_read(server, folder, read_live_set(folder, &server.pictures));
}

void publish_committed_set(live_server& server, const std::string& folder, const committed_set& committed) {
    std::lock_guard<std::mutex> one_at_a_time(server.publishing);
    publish_read(server, folder, read_committed_set(folder, committed, &server.pictures));
}

void publish_problems(live_server& server, const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> lock(server.mutex);
    server.problems = lines;
    // Rises even when the lines are unchanged, so each call reaches the open pages.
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
        // Makes a repeated stop harmless, such as an explicit one followed by the deleter's.
        if (server.ended) return;
        server.ended = true;
        server.stopped = true;
        server.changed.notify_all();
        // Each open page is told before the server goes.
        server.changed.wait_for(lock, streams_end_wait, [&] { return server.streams == 0; });
    }
    // Called with mutex released, because stream turns and their closing handlers need it to
    // finish. The join comes after, as the listening thread returns only once the server is told
    // to stop.
    server.http.stop();
    if (server.listening.joinable()) server.listening.join();
}
