/*
 * Turns a commit plan into lines of text closed by a digest, parses such text back, and judges
 * from a record left in a set folder whether the folder can be read as one set. The parser checks
 * the head, then the digest, then the fields in the order commit_record_text writes them, so the
 * two must change together. commit_left_unfinished takes a record that it cannot read or parse for
 * an unfinished run.
 */
#include "formats/commit_record_text.h"

#include <cstdint>

#include "formats/cursor_set.h"
#include "formats/image_limits.h"
#include "formats/read_file.h"
#include "platform/file_system.h"

namespace {

const char head[] = "cursors commit\n";

const char* state_word(commit_state state) {
    return state == commit_state::forward ? "forward" : state == commit_state::back ? "back" : "done";
}

// parse_commit_record matches these same words; not_kept is the one spelled differently, as
// "lost".
const char* earlier_word(earlier_file earlier) {
    return earlier == earlier_file::kept ? "kept" : earlier == earlier_file::none ? "none" : "lost";
}

// FNV-1a: enough to tell a record cut short or changed by accident.
std::string digest(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, so the
        // digest is the same on every platform.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static const char hex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
    return out;
}

// A last line without a newline counts as missing; at and line are then left as they were.
bool take_line(const std::string& text, std::size_t& at, std::string& line) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

bool starts_with(const std::string& s, const std::string& start) { return s.compare(0, start.size(), start) == 0; }

// Nine digits always fit an int, so the sum cannot overflow. Leading zeros are refused: "0"
// passes, "07" does not. n may be changed even when the result is false.
bool whole_number(const std::string& s, int most, int& n) {
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0')) return false;
    n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n <= most;
}

}  // namespace

std::string commit_record_text(const commit_plan& plan) {
    std::string text = head;
    text += "folder " + plan.folder + "\n";
    text += "blue rows " + std::to_string(plan.blue_rows) + "\n";
    text += std::string("do ") + state_word(plan.state) + "\n";
    // earlier is read by the index of names, so it must have an entry for each name.
    for (std::size_t i = 0; i < plan.names.size(); ++i)
        text += std::string(earlier_word(plan.earlier[i])) + " " + plan.names[i] + "\n";
    return text + "sum " + digest(text) + "\n";
}

commit_plan_read parse_commit_record(const std::string& text) {
    commit_plan_read read;
    const std::string not_one = "not the record of a commit";
    if (!starts_with(text, head)) return {{}, not_one};
    // The search runs back from the last place where "sum " and a newline still fit, so a name
    // that contains "sum " is not taken for the digest line.
    const std::size_t sum_at = text.rfind("sum ", text.size() >= 5 ? text.size() - 5 : 0);
    if (text.empty() || text.back() != '\n' || sum_at == std::string::npos || (sum_at > 0 && text[sum_at - 1] != '\n'))
        return {{}, not_one + " (cut short)"};
    // The comparison runs to the end of the text, so bytes added after the digest line fail it
    // too.
    if (text.compare(sum_at, std::string::npos, "sum " + digest(text.substr(0, sum_at)) + "\n") != 0)
        return {{}, not_one + " (its digest does not match its lines)"};
    // sizeof counts the terminating null, hence the 1 taken off to land on the first byte after
    // the head.
    std::size_t at = sizeof head - 1;
    std::string line;
    if (!take_line(text, at, line) || !starts_with(line, "folder ")) return {{}, not_one};
    read.plan.folder = line.substr(7);
    if (!take_line(text, at, line) || !starts_with(line, "blue rows ") ||
        !whole_number(line.substr(10), max_image_side, read.plan.blue_rows))
        return {{}, not_one};
    if (!take_line(text, at, line)) return {{}, not_one};
    if (line == "do forward")
        read.plan.state = commit_state::forward;
    else if (line == "do back")
        read.plan.state = commit_state::back;
    else if (line == "do done")
        read.plan.state = commit_state::done;
    else
        return {{}, not_one};
    while (at < sum_at && take_line(text, at, line)) {
        // Split at the first space only, so a name may hold spaces: "kept a b" gives the name "a
        // b". An empty name is refused.
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size()) return {{}, not_one};
        const std::string word = line.substr(0, space);
        if (word == "kept")
            read.plan.earlier.push_back(earlier_file::kept);
        else if (word == "none")
            read.plan.earlier.push_back(earlier_file::none);
        else if (word == "lost")
            read.plan.earlier.push_back(earlier_file::not_kept);
        else
            return {{}, not_one};
        read.plan.names.push_back(line.substr(space + 1));
    }
    if (at != sum_at) return {{}, not_one};
    return read;
}

std::string commit_left_unfinished(const std::string& folder) {
    const std::string staging = folder + "/" + staging_folder;
    const std::string path = staging + "/" + commit_record;
    const std::string unfinished = "a run of cursors stopped while moving its files into place, so the folder may "
                                   "hold parts of two sets: run cursors there to finish it";
    // A run makes no link there: a link is a leftover the next run removes.
    if (is_link(staging)) return "";
    // Asked before entry_exists, so that a failed lookup is told as such and not taken for a
    // missing record.
    const std::string cannot_look = lookup_problem(path);
    if (!cannot_look.empty())
        return "cannot tell whether a run of cursors left its moves unfinished: " + std::string(staging_folder) +
               " cannot be looked into (" + cannot_look + "); run cursors there as its owner";
    if (!entry_exists(path)) return "";
    const whole_file data = read_regular_file(path, max_commit_record_bytes, "too large");
    if (!data.problem.empty()) return unfinished;
    const commit_plan_read read = parse_commit_record(std::string(data.bytes.begin(), data.bytes.end()));
    if (!read.problem.empty()) return unfinished;
    const commit_plan& plan = read.plan;
    if (plan.state == commit_state::done) return "";
    if (plan.state == commit_state::back) return unfinished;
    // Going forward, a name still in the staging folder has yet to be moved; with none left there,
    // the set is whole. A name with a slash could point outside that folder, so it counts as
    // unfinished without a lookup.
    for (const std::string& name : plan.names)
        if (name.find('/') != std::string::npos || entry_exists(staging + "/" + name)) return unfinished;
    return "";
}
