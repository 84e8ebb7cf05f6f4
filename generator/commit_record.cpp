/*
 * Moves a staged set of files into the current folder so that an interrupted run can be finished
 * or undone later. The earlier files are linked aside and the plan is written as a record before
 * the first move. After that, progress is read from the staging folder itself: a name with no
 * staged entry has been moved. A later run reads the record back, checks it and passes its plan on
 * to be finished, which goes forward, backs out or just removes the record, depending on the
 * stored state.
 */
#include "generator/commit_record.h"

#include <set>

#include "formats/cursor_set.h"
#include "formats/read_file.h"
#include "platform/file_system.h"

namespace {

const char earlier_folder[] = "earlier";
const char description_name[] = "cursors.gaf.txt";

std::string in(const std::string& staging, const std::string& name) { return staging + "/" + name; }
std::string earlier_path(const std::string& staging, const std::string& name) {
    return staging + "/" + earlier_folder + "/" + name;
}

// Whether a run drawing blue_rows rows of blue writes a frame of this name:
// NAME<i>.tga of an animated cursor, i below its count, as the run spells it.
bool frame_name(const std::string& name, int blue_rows) {
    // A name that fails for one cursor is still tried against the rest, since one cursor's name
    // may begin another's.
    for (const set_cursor& cursor : cursor_set()) {
        if (cursor.rule == drawing_rule::none) continue;
        const std::string start = cursor.name;
        const int count = frame_count(cursor, blue_rows);
        // At least one character must stand between the cursor's name and .tga, so NAME.tga is no
        // frame.
        if (name.size() <= start.size() + 4 || name.compare(0, start.size(), start) != 0 ||
            name.compare(name.size() - 4, 4, ".tga") != 0)
            continue;
        const std::string digits = name.substr(start.size(), name.size() - start.size() - 4);
        // Six digits keep i far inside int. A leading zero is refused because a run never writes
        // one: NAME0.tga passes, NAME07.tga does not.
        if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) continue;
        int i = 0;
        bool number = true;
        for (const char c : digits) {
            number = number && c >= '0' && c <= '9';
            i = i * 10 + (c - '0');
        }
        if (number && i < count && name == start + std::to_string(i) + ".tga") return true;
    }
    return false;
}

bool static_image(const std::string& name) {
    for (const set_cursor& cursor : cursor_set())
        for (const static_frame& frame : cursor.fixed)
            if (name == frame.filename) return true;
    return false;
}

// Why a recorded name is not one this program moves into place.
std::string name_problem(const std::string& name, int blue_rows) {
    // Tested first, so a hand-made image is refused even if its name also has the form of a frame.
    if (static_image(name)) return "names " + name + ", a static cursor's hand-made image";
    if (name != description_name && !frame_name(name, blue_rows))
        return "names " + name + ", which is not a frame or the description of this set";
    return "";
}

// Writes the plan as the record, whole or not at all.
std::string write_record(const std::string& staging, const commit_plan& plan) {
    const std::string text = commit_record_text(plan);
    const std::string written = in(staging, std::string(commit_record) + ".new");
    // One a killed run left: its name goes (a link there is not followed).
    std::string problem = entry_exists(written) ? remove_file(written) : "";
    if (problem.empty()) problem = write_new_file(written, text.data(), text.size()).problem;
    if (problem.empty()) problem = close_written_files().problem;
    // Comes last, so a failure in writing or closing leaves any existing record as it was.
    if (problem.empty()) problem = replace_file(written, in(staging, commit_record));
    return problem;
}

// Gives one entry per name in the same order; undo_commit pairs the two lists by index.
std::vector<earlier_file> keep_earlier_files(const std::string& staging, const std::vector<std::string>& names) {
    // A failure here does not stop the commit. Existing files are then marked not_kept, and the
    // commit cannot be undone once one of them has been replaced.
    const bool folder_made = make_private_folder(in(staging, earlier_folder)).empty();
    std::vector<earlier_file> earlier;
    for (const std::string& name : names) {
        if (!entry_exists(name))
            earlier.push_back(earlier_file::none);
        else if (folder_made && link_file(name, earlier_path(staging, name)).empty())
            earlier.push_back(earlier_file::kept);
        else
            earlier.push_back(earlier_file::not_kept);
    }
    return earlier;
}

file_problem refusal(const std::string& file, const std::string& problem) { return {file, problem}; }

// Everything a record relies on, checked before anything is moved.
file_problem check_record(const std::string& staging, const commit_plan& plan) {
    const std::string record = in(staging, commit_record);
    // The recorded names are relative to the current folder, so in another folder they would mean
    // other files.
    if (plan.folder != folder_identity("."))
        return refusal(record, "the record of a commit in another folder (copied or cloned here)");
    std::set<std::string> seen;
    for (const std::string& name : plan.names) {
        const std::string problem = name_problem(name, plan.blue_rows);
        if (!problem.empty()) return refusal(record, "a record that " + problem);
        if (!seen.insert(name).second) return refusal(record, "a record that names " + name + " twice");
        const std::string staged = in(staging, name);
        // A missing staged file is no error: it means that this name was already moved.
        if (entry_exists(staged))
            if (const std::string found = own_file_problem(staged); !found.empty()) return refusal(staged, found);
    }
    const std::string earlier = in(staging, earlier_folder);
    if (!entry_exists(earlier)) return {};
    if (const std::string found = private_folder_problem(earlier); !found.empty()) return refusal(earlier, found);
    for (const std::string& name : plan.names) {
        const std::string kept = earlier_path(staging, name);
        if (entry_exists(kept) && !is_regular_file(kept))
            return refusal(kept, "not a regular file");
    }
    return {};
}

// The only mark of progress, so every name must be staged before the commit is recorded; one that
// never was would count as moved.
bool moved(const std::string& staging, const std::string& name) { return !entry_exists(in(staging, name)); }

}  // namespace

recorded_moves record_commit(const std::string& staging, const std::vector<std::string>& names, int blue_rows) {
    recorded_moves recorded;
    recorded.plan.folder = folder_identity(".");
    recorded.plan.blue_rows = blue_rows;
    recorded.plan.names = names;
    // Must come before the record is written, as the record states which earlier files can be put
    // back.
    recorded.plan.earlier = keep_earlier_files(staging, names);
    recorded.problem = write_record(staging, recorded.plan);
    return recorded;
}

recorded_commit read_commit_record(const std::string& staging) {
    recorded_commit record;
    const std::string path = in(staging, commit_record);
    // A link in place of the folder is never followed: whatever it points
    // to is not this folder's.
    if (is_link(staging) || !entry_exists(path)) return record;
    // Set before the checks, so that a refused record can be told from no record at all.
    record.found = true;
    if (const std::string found = private_folder_problem(staging); !found.empty()) {
        record.refused = refusal(staging, found);
        return record;
    }
    if (const std::string found = own_file_problem(path); !found.empty()) {
        record.refused = refusal(path, found);
        return record;
    }
    const whole_file data = read_regular_file(path, max_commit_record_bytes, "too large for the record of a commit");
    commit_plan_read read = data.problem.empty() ? parse_commit_record(std::string(data.bytes.begin(), data.bytes.end()))
                                                 : commit_plan_read{{}, data.problem};
    if (!read.problem.empty()) {
        record.refused = refusal(path, read.problem);
        return record;
    }
    record.plan = std::move(read.plan);
    // The plan stays filled in even when this refuses it, so refused has to be looked at before
    // the plan is used.
    record.refused = check_record(staging, record.plan);
    return record;
}

// Succeeds if the record is either removed or marked done. A leftover record in state back would
// be undone again by a later run, which could delete a file created since under a name marked
// none.
std::string close_commit(const std::string& staging, const commit_plan& plan) {
    if (remove_file(in(staging, commit_record)).empty()) return "";
    commit_plan done = plan;
    done.state = commit_state::done;
    return write_record(staging, done);
}

// A name marked not_kept blocks the undo only if its new file was moved, because otherwise the
// earlier file is still in place.
std::string undo_commit(const std::string& staging, commit_plan& plan) {
    // All or nothing: a partial undo would leave the folder neither set.
    for (std::size_t i = 0; i < plan.names.size(); ++i)
        if (plan.earlier[i] == earlier_file::not_kept && moved(staging, plan.names[i]))
            return plan.names[i] + ": its earlier file could not be kept";
    // The change of direction is stored before any file is put back. If the run stopped midway
    // with the state still forward, the next one would take the restored names for moved ones and
    // finish with a mixed set.
    if (plan.state != commit_state::back) {
        commit_plan back = plan;
        back.state = commit_state::back;
        if (const std::string problem = write_record(staging, back); !problem.empty())
            return std::string(commit_record) + ": " + problem;
        plan = back;
    }
    for (std::size_t i = plan.names.size(); i-- > 0;) {
        const std::string& name = plan.names[i];
        if (!moved(staging, name)) continue;
        std::string problem;
        // With none there was no file before, so the new one is deleted. A kept file missing from
        // the earlier folder was already put back by an interrupted undo, and is skipped.
        if (plan.earlier[i] == earlier_file::none)
            problem = remove_file(name);
        else if (entry_exists(earlier_path(staging, name)))
            problem = replace_file(earlier_path(staging, name), name);
        if (!problem.empty()) return name + ": " + problem;
    }
    if (const std::string problem = close_commit(staging, plan); !problem.empty())
        return std::string(commit_record) + ": " + problem;
    return "";
}

finished_commit finish_commit(const std::string& staging, const commit_plan& plan) {
    finished_commit finished;
    commit_plan now = plan;
    if (now.state == commit_state::forward) {
        for (const std::string& name : now.names) {
            // Skipped names are not counted: with five names, two of them moved by an earlier run,
            // finished.moved ends at 3.
            if (moved(staging, name)) continue;
            const std::string problem = replace_file(in(staging, name), name);
            if (!problem.empty()) {
                finished.problem = {name, problem};
                break;
            }
            ++finished.moved;
        }
        // Once every file is in place the new set stands; failing to close the record is reported
        // but does not lead to an undo.
        if (!failed(finished.problem)) {
            if (const std::string problem = close_commit(staging, now); !problem.empty())
                finished.problem = {in(staging, commit_record), "cannot be removed: " + problem};
            return finished;
        }
    }
    if (now.state == commit_state::done) {
        if (const std::string problem = close_commit(staging, now); !problem.empty())
            finished.problem = {in(staging, commit_record), "cannot be removed: " + problem};
        return finished;
    }
    // Reached after a failed move or with a record already in state back. The undo works on the
    // local copy, so the caller's plan keeps its state.
    const std::string undone = undo_commit(staging, now);
    if (undone.empty()) {
        // After a failed move, problem still holds its cause and moved still counts the files
        // moved before it, though they have been put back.
        finished.undone = true;
        return finished;
    }
    if (!failed(finished.problem)) finished.problem = {in(staging, commit_record), "the earlier files cannot be put back: " + undone};
    else finished.problem.problem += "; the earlier files cannot be put back (" + undone + ")";
    return finished;
}
