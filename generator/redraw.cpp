#include "generator/redraw.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "formats/description.h"
#include "platform/file_system.h"

namespace {

// The largest record: a few hundred bytes a frame, for the largest set.
constexpr std::size_t max_record_size = 64u << 20;

// Whether the cursor's frames are drawn from the source (the set table).
bool reads_source(const set_cursor& cursor, int id) {
    return std::find(cursor.sources.begin(), cursor.sources.end(), static_cast<source_id>(id)) != cursor.sources.end();
}

// A frame file is as recorded when its entry has the stamp recorded and
// that stamp is older than the record: a file written in the record's own
// tick of the clock could have been written again unseen.
bool as_recorded(const std::string& name, const entry_stamp& recorded, long long record_written) {
    return recorded.modified < record_written && same_stamp(stamp_of_entry(name), recorded);
}

bool cursor_as_recorded(const set_cursor& cursor, const std::vector<recorded_frame>& frames, int blue_rows,
                        long long record_written) {
    if (static_cast<int>(frames.size()) != frame_count(cursor, blue_rows)) return false;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!as_recorded(std::string(cursor.name) + std::to_string(i) + ".tga", frames[i].stamp, record_written))
            return false;
    return true;
}

const char* const description_name = "cursors.gaf.txt";

// The blocks of the cursors not drawn come from the record only where the
// description on disk holds the same: a record cannot put a hotspot there
// that the set did not have.
bool description_holds_recorded_blocks(const last_commit& record, const std::vector<bool>& draw) {
    const entry_bytes entry = read_regular_entry(description_name, std::size_t{1} << 24);
    if (!entry.whole) return false;
    const gaf_read read = read_gaf(std::string(entry.bytes.begin(), entry.bytes.end()));
    const gaf_file& file = read.file;
    if (!read.problem.empty() || file.gadgets.size() != cursor_set().size()) return false;
    for (std::size_t c = 0; c < cursor_set().size(); ++c) {
        const set_cursor& cursor = cursor_set()[c];
        if (cursor.rule == drawing_rule::none || draw[c]) continue;
        const gaf_gadget& gadget = file.gadgets[c];
        const std::vector<recorded_frame>& frames = record.cursors[c];
        if (gadget.name != cursor.name || gadget.frames.size() != frames.size()) return false;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (gadget.frames[i].x_pos != frames[i].x_pos || gadget.frames[i].y_pos != frames[i].y_pos ||
                gadget.frames[i].filename != std::string(cursor.name) + std::to_string(i) + ".tga")
                return false;
    }
    return true;
}

}  // namespace

found_record read_last_commit_record(const std::string& version) {
    found_record found;
    const entry_bytes entry = read_regular_entry(last_commit_record, max_record_size);
    const entry_stamp& stamp = entry.stamp;
    if (!entry.whole || !stamp.owned) return found;
    const entry_stamp folder = stamp_of_entry(".");
    std::optional<last_commit> record = read_last_commit(std::string(entry.bytes.begin(), entry.bytes.end()), version);
    if (!record || record->folder.device != folder.device || record->folder.id != folder.id ||
        stamp.device != folder.device)
        return {};
    found.record = std::move(*record);
    found.usable = true;
    found.written = stamp.modified;
    found.stamp = stamp;
    return found;
}

redraw_plan plan_redraw(const found_record& found, const source_images& sources, int blue_rows) {
    redraw_plan plan;
    const std::vector<set_cursor>& cursors = cursor_set();
    plan.draw.assign(cursors.size(), true);
    if (!found.usable) return plan;
    plan.whole = false;
    bool changed[source_count];
    for (int id = 0; id < source_count; ++id) changed[id] = !same_digest(sources.digest[id], found.record.sources[id]);
    for (std::size_t c = 0; c < cursors.size(); ++c) {
        const set_cursor& cursor = cursors[c];
        bool draw = false;
        if (cursor.rule == drawing_rule::none) {
            draw = false;
        } else {
            for (int id = 0; id < source_count && !draw; ++id) draw = changed[id] && reads_source(cursor, id);
            if (!draw) draw = !cursor_as_recorded(cursor, found.record.cursors[c], blue_rows, found.written);
        }
        plan.draw[c] = draw;
    }
    plan.description_as_recorded = as_recorded(description_name, found.record.description, found.written);
    if (!draws_nothing(plan) && !description_holds_recorded_blocks(found.record, plan.draw)) {
        plan.whole = true;
        plan.draw.assign(cursors.size(), true);
    }
    return plan;
}

bool draws_nothing(const redraw_plan& plan) {
    if (plan.whole || !plan.description_as_recorded) return false;
    for (const bool draw : plan.draw)
        if (draw) return false;
    return true;
}

std::string last_commit_record_text(const last_commit& record, const std::string& version) {
    bool stamped = record.description.regular;
    for (const auto& frames : record.cursors)
        for (const recorded_frame& frame : frames) stamped = stamped && frame.stamp.regular;
    return stamped ? last_commit_text(record, version) : "";
}
