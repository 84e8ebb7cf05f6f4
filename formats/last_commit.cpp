/*
 * Writes what a run committed as a text record, and reads it back only if it is whole and from the
 * same version. The text has one line each for the head, the folder and each source, then the
 * animated cursors with their frames, the description's stamp, and an end line with a CRC-32 of
 * everything above it. read_last_commit checks the end line first, then read_body walks the lines
 * in the order last_commit_text wrote them. The first mismatch gives up the whole record, so the
 * caller gets a complete one or none.
 */
#include "formats/last_commit.h"

#include <zlib.h>

#include <charconv>
#include <cstring>
#include <sstream>

namespace {

// The version follows directly, and read_body compares the whole line, so a record of another
// version or format is not read.
const char* const record_head = "cursors last commit, format 1, version ";

// The farthest a hotspot can lie from a frame's corner: the canvas is 128
// pixels each way and the hotspot its centre.
constexpr int hotspot_reach = 64;

// One of zlib's checks (crc32, adler32) of data, in pieces its length type
// holds.
std::uint32_t zlib_check(uLong (*step)(uLong, const Bytef*, uInt), const void* data, std::size_t size) {
    // With Z_NULL the step returns its own starting value, 0 for crc32 and 1 for adler32, so one
    // loop serves both.
    uLong check = step(0L, Z_NULL, 0);
    const unsigned char* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Passing the check so far into the next call gives the same result as a single pass: 2.5
        // GiB takes calls of 1, 1 and 0.5 GiB.
        const uInt chunk = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        check = step(check, at, chunk);
        at += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(check);
}

std::uint32_t crc_of(const void* data, std::size_t size) { return zlib_check(crc32, data, size); }

std::uint32_t adler_of(const void* data, std::size_t size) { return zlib_check(adler32, data, size); }

// The order of the six fields is the one read_stamp expects. regular is not written; read_stamp
// sets it to true.
void put_stamp(std::ostringstream& out, const entry_stamp& stamp) {
    out << stamp.size << ' ' << stamp.modified << ' ' << stamp.device << ' ' << stamp.id << ' ' << stamp.mode << ' '
        << (stamp.owned ? 1 : 0);
}

// The words of a line, split at single spaces.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t from = 0;
    for (;;) {
        const std::size_t space = line.find(' ', from);
        // At the last word space is npos, and substr cuts the length at the end of the line. Two
        // spaces in a row give an empty word, and an empty line gives one empty word; the number
        // readers refuse those.
        words.push_back(line.substr(from, space - from));
        if (space == std::string::npos) return words;
        from = space + 1;
    }
}

// A whole decimal number within [low, high], written as it is printed.
template <typename number>
bool read_number(const std::string& word, number low, number high, number& value) {
    // from_chars would take leading zeros, so they are refused here: "07", "-05" and "-0" fail,
    // "0" passes. Twenty characters hold the largest 64-bit value, 18446744073709551615.
    if (word.empty() || word.size() > 20 || (word.size() > 1 && word[0] == '0') || word == "-0" ||
        (word.size() > 2 && word[0] == '-' && word[1] == '0'))
        return false;
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    // at == end refuses trailing characters such as "12x". value may already be changed when this
    // returns false, so callers must not use it then.
    return error == std::errc() && at == end && value >= low && value <= high;
}

bool read_hex(const std::string& word, std::uint32_t& value) {
    // Takes just what hex() prints: eight lower-case digits, zeros in front included.
    if (word.size() != 8 || word.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    const auto [at, error] = std::from_chars(word.data(), word.data() + 8, value, 16);
    return error == std::errc() && at == word.data() + 8;
}

std::string hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// Six words from first on: a regular file's stamp.
bool read_stamp(const std::vector<std::string>& words, std::size_t first, entry_stamp& stamp) {
    constexpr unsigned long long most = ~0ULL;
    constexpr long long earliest = -(1LL << 62), latest = 1LL << 62;
    int owned = 0;
    stamp.regular = true;
    // The count is tested first, so the indexing below stays within words. It also makes the stamp
    // the end of its line.
    if (words.size() != first + 6 || !read_number(words[first], 0ULL, most, stamp.size) ||
        !read_number(words[first + 1], earliest, latest, stamp.modified) ||
        !read_number(words[first + 2], 0ULL, most, stamp.device) ||
        !read_number(words[first + 3], 0ULL, most, stamp.id) || !read_number(words[first + 4], 0ULL, most, stamp.mode) ||
        !read_number(words[first + 5], 0, 1, owned))
        return false;
    stamp.owned = owned == 1;
    return true;
}

bool read_source(const std::string& line, int id, source_digest& source) {
    const std::vector<std::string> words = words_of(line);
    const std::string stem = std::string("images/") + source_names[id];
    // The size test guards the indexing that follows. The name must be that of this id, and its
    // file the .tga or .png of that name. The comma expression stores the file only once all else
    // has passed, and yields true.
    return words.size() == 6 && words[0] == "source" && words[1] == source_names[id] &&
           (words[2] == stem + ".tga" || words[2] == stem + ".png") &&
           read_number(words[3], 0ULL, ~0ULL, source.size) && read_hex(words[4], source.crc) &&
           read_hex(words[5], source.adler) && (source.file = words[2], true);
}

bool read_frame(const std::string& line, recorded_frame& frame) {
    const std::vector<std::string> words = words_of(line);
    int cut = 0;
    // Ten words: "frame", the two hotspot numbers and the cut flag, then the stamp's six from
    // index 4.
    return words.size() == 10 && words[0] == "frame" &&
           read_number(words[1], -hotspot_reach, hotspot_reach, frame.x_pos) &&
           read_number(words[2], -hotspot_reach, hotspot_reach, frame.y_pos) && read_number(words[3], 0, 1, cut) &&
           read_stamp(words, 4, frame.stamp) && (frame.cut = cut == 1, true);
}

// The lines of text, each ended by a newline; false when the last is not.
bool lines_of(const std::string& text, std::vector<std::string>& lines) {
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return true;
}

bool read_body(const std::vector<std::string>& lines, const std::string& version, last_commit& out) {
    std::size_t at = 0;
    const auto next = [&lines, &at]() -> const std::string& {
        // Stands in for a line past the end. Lines were split at newlines, so none can equal "\n",
        // and the caller's ordinary checks fail on it without a separate test for the end.
        static const std::string none = "\n";
        return at < lines.size() ? lines[at++] : none;
    };
    if (next() != record_head + version) return false;
    std::vector<std::string> words = words_of(next());
    if (words.size() != 3 || words[0] != "folder" || !read_number(words[1], 0ULL, ~0ULL, out.folder.device) ||
        !read_number(words[2], 0ULL, ~0ULL, out.folder.id))
        return false;
    out.sources.resize(source_count);
    for (int id = 0; id < source_count; ++id)
        if (!read_source(next(), id, out.sources[id])) return false;
    // Each frame has a line of its own, so a count above the number of lines cannot be true. This
    // bounds the resize below before any frame is read.
    const std::size_t most_frames = static_cast<std::size_t>(lines.size());
    for (const set_cursor& cursor : cursor_set()) {
        // Static cursors get an empty entry too, so that an index into out.cursors is the same as
        // in cursor_set().
        out.cursors.emplace_back();
        if (cursor.rule == drawing_rule::none) continue;
        words = words_of(next());
        std::size_t frames = 0;
        if (words.size() != 3 || words[0] != "cursor" || words[1] != cursor.name ||
            !read_number(words[2], std::size_t{1}, most_frames, frames))
            return false;
        out.cursors.back().resize(frames);
        for (recorded_frame& frame : out.cursors.back())
            if (!read_frame(next(), frame)) return false;
    }
    words = words_of(next());
    // The last test refuses lines left over after the description.
    return words.size() == 7 && words[0] == "description" && read_stamp(words, 1, out.description) &&
           at == lines.size();
}

}  // namespace

// The file name counts as well: the same bytes moved from a .tga to a .png name are a different
// source.
bool same_digest(const source_digest& a, const source_digest& b) {
    return a.file == b.file && a.size == b.size && a.crc == b.crc && a.adler == b.adler;
}

source_digest digest_of(const std::string& file, const std::vector<unsigned char>& bytes) {
    return {file, bytes.size(), crc_of(bytes.data(), bytes.size()), adler_of(bytes.data(), bytes.size())};
}

// The loops stop at the shorter list, so a short record is still written without reading past its
// end. read_last_commit takes the text back only with all sources and cursors present and at least
// one frame for each animated cursor.
std::string last_commit_text(const last_commit& record, const std::string& version) {
    std::ostringstream out;
    out << record_head << version << '\n';
    out << "folder " << record.folder.device << ' ' << record.folder.id << '\n';
    for (int id = 0; id < source_count && id < static_cast<int>(record.sources.size()); ++id) {
        const source_digest& source = record.sources[id];
        out << "source " << source_names[id] << ' ' << source.file << ' ' << source.size << ' ' << hex(source.crc)
            << ' ' << hex(source.adler) << '\n';
    }
    for (std::size_t i = 0; i < cursor_set().size() && i < record.cursors.size(); ++i) {
        const set_cursor& cursor = cursor_set()[i];
        if (cursor.rule == drawing_rule::none) continue;
        out << "cursor " << cursor.name << ' ' << record.cursors[i].size() << '\n';
        for (const recorded_frame& frame : record.cursors[i]) {
            out << "frame " << frame.x_pos << ' ' << frame.y_pos << ' ' << (frame.cut ? 1 : 0) << ' ';
            put_stamp(out, frame.stamp);
            out << '\n';
        }
    }
    out << "description ";
    put_stamp(out, record.description);
    out << '\n';
    const std::string body = out.str();
    // The check covers the body up to its last newline, not the "end " that follows; the reader
    // computes it over the same bytes.
    return body + "end " + hex(crc_of(body.data(), body.size())) + "\n";
}

std::optional<last_commit> read_last_commit(const std::string& text, const std::string& version) {
    last_commit record;
    const std::size_t end = text.rfind("end ");
    std::uint32_t check = 0;
    std::vector<std::string> lines;
    // The order matters: the end line must start a line and be the last, 4 + 8 + 1 = 13
    // characters, before its digits are cut out, and the CRC must match before the lines are
    // parsed. end == 0 is tested first so that text[end - 1] is never read before the start.
    const bool whole = end != std::string::npos && (end == 0 || text[end - 1] == '\n') &&
                       text.size() == end + 13 && text.back() == '\n' && read_hex(text.substr(end + 4, 8), check) &&
                       crc_of(text.data(), end) == check && lines_of(text.substr(0, end), lines) &&
                       read_body(lines, version, record);
    if (!whole) return std::nullopt;
    return record;
}
