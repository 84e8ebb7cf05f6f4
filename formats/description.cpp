/*
 * Turns the text of a description into a gaf_file and back. Reading is one forward pass: read_gaf
 * sets up a line_cursor, and read_all takes the header, then the gadgets, then their frames, each
 * step taking the next line and comparing it with the one line that may stand there. All steps
 * share that cursor, which carries the position, the line number and the first problem, so they
 * report failure through it and not by their return values. description_text writes the same
 * layout, and a change to one side needs the same change to the other.
 */
#include "formats/description.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t shown_chars = 60;

// The first problem found sticks: from then on no line is taken and no
// later problem kept, so a step may run on with what it was given and the
// loops stop at their next turn.
struct line_cursor {
    // A view, not a copy: the text must outlive the cursor and the views that take_line and
    // take_value hand out.
    std::string_view text;
    std::size_t pos = 0;
    std::size_t number = 0;  // the line last taken
    std::size_t problem_line = 0;
    std::string problem;
};

// An empty message means no problem, so a message passed to fail_at must never be empty.
bool failed(const line_cursor& c) { return !c.problem.empty(); }

void fail_at(line_cursor& c, std::size_t line, const std::string& problem) {
    if (failed(c)) return;
    c.problem_line = line;
    c.problem = problem;
}

// Takes the next line without its line feed; false at the end of the text,
// or once there is a problem.
bool take_line(line_cursor& c, std::string_view& line) {
    // pos can be one past the size after a last line without a line feed, hence >= and not ==. For
    // "a\n" the first call gives "a" and the second returns false: a final line feed does not
    // start another, empty line.
    if (failed(c) || c.pos >= c.text.size()) return false;
    std::size_t end = c.text.find('\n', c.pos);
    if (end == std::string_view::npos) end = c.text.size();
    line = c.text.substr(c.pos, end - c.pos);
    c.pos = end + 1;
    ++c.number;
    return true;
}

// The line as a C-like string literal, cut after shown_chars characters.
std::string quoted(std::string_view s) {
    std::string q = "\"";
    std::size_t count = 0;
    // Taken as unsigned char so that bytes from 0x80 up count as above 0x7e and print as two
    // digits, such as \xff; a signed char would be negative here.
    for (unsigned char ch : s) {
        // Counts characters of the line, not of the result: 60 control bytes still come out as 240
        // characters before the dots.
        if (count++ == shown_chars) {
            q += "...";
            break;
        }
        if (ch == '"' || ch == '\\') {
            q += '\\';
            q += static_cast<char>(ch);
        } else if (ch == '\t') {
            q += "\\t";
        } else if (ch == '\r') {
            q += "\\r";
        } else if (ch < 0x20 || ch > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", ch);
            q += hex;
        } else {
            q += static_cast<char>(ch);
        }
    }
    return q + "\"";
}

void fail_found(line_cursor& c, bool have, std::string_view line, const std::string& expected) {
    if (have) return fail_at(c, c.number, "expected " + expected + ", found " + quoted(line));
    fail_at(c, c.number + 1, "expected " + expected + ", found the end of the file");
}

// Takes the next line, which must be exactly want; note explains a count.
void expect_line(line_cursor& c, const std::string& want, const std::string& note = "") {
    std::string_view line;
    const bool have = take_line(c, line);
    if (!have || line != want) fail_found(c, have, line, quoted(want) + note);
}

// Refuses the empty value, spaces, control and non-ASCII bytes, and ";", which ends a value in the
// format.
bool plain_value(std::string_view v) {
    if (v.empty()) return false;
    for (unsigned char ch : v)
        if (ch < 0x21 || ch > 0x7e || ch == ';') return false;
    return true;
}

// Decimal as an int is written: no plus sign, no leading zeros, no "-0".
bool parse_int(std::string_view s, bool negative_allowed, int& out) {
    // out is written only on success, so callers set it to 0 first. "-", "007" and "-0" are
    // refused, which leaves each number one spelling.
    const bool negative = !s.empty() && s[0] == '-';
    if (negative && !negative_allowed) return false;
    const std::string_view digits = negative ? s.substr(1) : s;
    if (digits.empty() || (digits[0] == '0' && (digits.size() > 1 || negative))) return false;
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not.
    // Testing after each digit keeps value far within 64 bits, however long the digits run.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
        if (value > limit) return false;
    }
    out = static_cast<int>(negative ? -value : value);
    return true;
}

// Takes the line INDENT KEY=VALUE; and returns VALUE.
std::string_view take_value(line_cursor& c, const std::string& indent, const std::string& key,
                            const std::string& placeholder) {
    std::string_view line;
    const bool have = take_line(c, line);
    const std::string head = indent + key + "=";
    if (!have || line.size() < head.size() + 1 || line.substr(0, head.size()) != head || line.back() != ';') {
        fail_found(c, have, line, quoted(head + placeholder + ";"));
        return {};
    }
    return line.substr(head.size(), line.size() - head.size() - 1);
}

void fail_value(line_cursor& c, const std::string& key, const std::string& what, const std::string& note = "") {
    fail_at(c, c.number, "expected " + what + " after \"" + key + "=\"" + note);
}

// A name within max_gaf_name_length characters.
void check_length(line_cursor& c, std::string_view value, const std::string& key, const std::string& what) {
    if (value.size() > max_gaf_name_length)
        fail_value(c, key, what + " of at most " + std::to_string(max_gaf_name_length) + " characters");
}

// A count from 0 to most; note tells why most is what it is.
int take_count(line_cursor& c, const std::string& indent, const std::string& key, const std::string& what, int most,
               const std::string& note = "") {
    const std::string_view value = take_value(c, indent, key, "<" + what + ">");
    int n = 0;
    if (!parse_int(value, false, n) || n > most)
        fail_value(c, key, "a " + what + " from 0 to " + std::to_string(most), note);
    return n;
}

int take_position(line_cursor& c, const std::string& key) {
    const std::string_view value = take_value(c, "        ", key, "<number>");
    int n = 0;
    if (!parse_int(value, true, n)) fail_value(c, key, "a whole number from -2147483648 to 2147483647");
    return n;
}

std::string take_name(line_cursor& c, const std::string& indent) {
    const std::string_view value = take_value(c, indent, "name", "<cursor name>");
    // A failed take_value returns an empty value, which fails this check too, but fail_at keeps
    // the earlier problem.
    if (!plain_value(value)) fail_value(c, "name", "a cursor name (printable characters, no spaces or \";\")");
    check_length(c, value, "name", "a cursor name");
    return std::string(value);
}

// Names Windows gives to devices, in any case and with any extension.
bool device_name(std::string_view name) {
    // Cut at the first dot, since Windows reserves the name with any extension: "con.tga" gives
    // "CON" and is refused, while "icon.tga" gives "ICON" and passes.
    const std::string_view stem = name.substr(0, name.find('.'));
    std::string upper;
    for (char ch : stem) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The length test comes first so that upper[3] exists. "COM1" to "COM9" match; "COM10" is an
    // ordinary name.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// One plain file name on every platform, so that no name reaches outside the
// folder: no separator of any system, nothing Windows refuses in a name.
bool plain_file_name(std::string_view name) {
    // plain_value must stay first: it refuses the empty name, on which front() and back() are
    // undefined. Refusing a leading dot also rules out "." and "..".
    return plain_value(name) && name.find_first_of("/\\:<>\"|?*") == std::string_view::npos && name.front() != '.' &&
           name.back() != '.' && !device_name(name);
}

std::string take_filename(line_cursor& c, const std::string& indent) {
    const std::string_view value = take_value(c, indent, "filename", "<file name>");
    if (!plain_file_name(value))
        fail_value(c, "filename",
                   "a plain file name (printable characters without spaces or any of ;/\\:<>\"|?*, "
                   "not starting or ending with \".\", not a device name such as CON or NUL)");
    check_length(c, value, "filename", "a file name");
    return std::string(value);
}

// Why a count decides the expected line: " (the gadget has frames=8)".
std::string announced(const char* block, const char* key, int count) {
    return " (the " + std::string(block) + " has " + key + "=" + std::to_string(count) + ")";
}

gaf_frame take_frame(line_cursor& c, int i, int frames) {
    std::string_view line;
    const bool have = take_line(c, line);
    const std::string section = "    [frame" + std::to_string(i) + "]";
    // A "}" here means the gadget closed before its announced count. With frames=3 and two blocks,
    // the message expects "    [frame2]" and adds (the gadget has frames=3), so the reader can see
    // that the count may be what is wrong.
    if (!have || line != section)
        fail_found(c, have, line, quoted(section) + (line == "}" ? announced("gadget", "frames", frames) : ""));
    expect_line(c, "    {");
    gaf_frame frame{i, 0, 0, ""};
    frame.x_pos = take_position(c, "XPos");
    frame.y_pos = take_position(c, "YPos");
    frame.filename = take_filename(c, "        ");
    expect_line(c, "    }");
    return frame;
}

// Takes a gadget; frames_before is how many frames the gadgets before it
// have, and grows by its own.
gaf_gadget take_gadget(line_cursor& c, int n, int entries, int& frames_before) {
    std::string_view line;
    const bool have = take_line(c, line);
    const std::string section = "[gadget" + std::to_string(n) + "]";
    if (!have || line != section)
        fail_found(c, have, line, quoted(section) + (have ? "" : announced("header", "entries", entries)));
    expect_line(c, "{");
    // The total cap takes over once less than a full gadget's share is left: after 40000 frames,
    // 65536 - 40000 = 25536 remain, below 32768, and the message explains the smaller limit. Until
    // then the cap per gadget applies.
    const int left = max_gaf_frames - frames_before;
    const int frames =
        left < max_gaf_frames_per_gadget
            ? take_count(c, "    ", "frames", "frame count", left,
                         " (a set has at most " + std::to_string(max_gaf_frames) + " frames; the gadgets before have " +
                             std::to_string(frames_before) + ")")
            : take_count(c, "    ", "frames", "frame count", max_gaf_frames_per_gadget);
    frames_before += frames;
    gaf_gadget gadget{n, take_name(c, "    "), {}};
    // Stops at the first problem, so a large announced count over a short text does not fill the
    // vector with empty frames.
    for (int i = 0; i < frames && !failed(c); ++i) gadget.frames.push_back(take_frame(c, i, frames));
    std::string_view closing;
    const bool closed = take_line(c, closing);
    // The opposite case of take_frame's note: a further frame block where the gadget should close
    // means more frames than announced.
    if (!closed || closing != "}")
        fail_found(c, closed, closing,
                   quoted("}") + (closing.substr(0, 10) == "    [frame" ? announced("gadget", "frames", frames) : ""));
    return gadget;
}

gaf_file read_all(line_cursor& c) {
    gaf_file out;
    expect_line(c, "[gadget0]");
    expect_line(c, "{");
    out.archive = take_filename(c, "    ");
    const int entries = take_count(c, "    ", "entries", "gadget count", max_gaf_gadgets);
    expect_line(c, "}");
    int frames = 0;
    // Numbers start at 1 because [gadget0] is the header; entries does not count it.
    for (int n = 1; n <= entries && !failed(c); ++n) out.gadgets.push_back(take_gadget(c, n, entries, frames));
    std::string_view line;
    // Whatever follows the last announced gadget is refused, even an empty line.
    if (take_line(c, line))
        fail_found(c, true, line, "the end of the file" + announced("header", "entries", entries));
    // take_line accepts a last line without its line feed, so that is checked here. If no problem
    // was found, all lines are taken and c.number is the last one.
    if (!c.text.empty() && c.text.back() != '\n')
        fail_at(c, c.number, "expected a line feed at the end of the line");
    return out;
}

}  // namespace

gaf_read read_gaf(const std::string& text) {
    line_cursor c;
    c.text = text;
    gaf_file file = read_all(c);
    // Drops what was read before the problem, so a caller never gets part of a set.
    if (failed(c)) return {{}, c.problem_line, c.problem};
    return {std::move(file), 0, ""};
}

// Counts come from the vectors, but the numbers are written as they stand. For read_gaf to take
// the text back, gadgets must be numbered from 1 and frames from 0 without gaps, and names and
// counts must keep its rules; none of that is checked here.
std::string description_text(const gaf_file& file) {
    std::string text = "[gadget0]\n{\n    filename=" + file.archive + ";\n    entries=" +
                       std::to_string(file.gadgets.size()) + ";\n}\n";
    for (const gaf_gadget& gadget : file.gadgets) {
        text += "[gadget" + std::to_string(gadget.number) + "]\n{\n    frames=" + std::to_string(gadget.frames.size()) +
                ";\n    name=" + gadget.name + ";\n";
        for (const gaf_frame& frame : gadget.frames)
            text += "    [frame" + std::to_string(frame.number) + "]\n    {\n        XPos=" + std::to_string(frame.x_pos) +
                    ";\n        YPos=" + std::to_string(frame.y_pos) + ";\n        filename=" + frame.filename +
                    ";\n    }\n";
        text += "}\n";
    }
    return text;
}
