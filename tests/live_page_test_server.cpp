// live-page-test-server DIR PORT [next] [streams=N]: the live page of the set
// in DIR on PORT (with "next", the next free port when PORT is busy), as a
// watching run serves it, taking at most N streams when given. Prints "port N" once listening, then reads commands, one a
// line, and prints "done" after each:
//   set              publishes the set in DIR anew
//   problems A|B...  shows the problem lines A, B, ... (none: no banner)
//   stop             stops the server and ends the program (so does the end of stdin)
#include <iostream>
#include <string>
#include <vector>

#include "page/live_server.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t bar = text.find('|', from);
        const std::size_t to = bar == std::string::npos ? text.size() : bar;
        lines.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "Usage: live-page-test-server DIR PORT [next] [streams=N]\n";
    if (argc < 3) {
        std::cerr << usage;
        return 2;
    }
    const std::string dir = argv[1];
    bool next = false;
    live_server_limits limits;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "next") {
            next = true;
        } else if (arg.rfind("streams=", 0) == 0) {
            limits.most_streams = std::stoi(arg.substr(8));
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    started_live_server started = start_live_server(std::stoi(argv[2]), !next, limits);
    if (!started.problem.empty()) {
        std::cerr << "live-page-test-server: " << started.problem << "\n";
        return 1;
    }
    publish_set(*started.server, dir);
    std::cout << "port " << started.port << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "set") {
            publish_set(*started.server, dir);
        } else if (line.rfind("problems", 0) == 0) {
            publish_problems(*started.server, lines_of(line.size() > 9 ? line.substr(9) : ""));
        } else if (line == "stop") {
            break;
        }
        std::cout << "done" << std::endl;
    }
    stop_live_server(*started.server);
    std::cout << "stopped" << std::endl;
    return 0;
}
