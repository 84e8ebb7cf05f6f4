#include "formats/cursor_set.h"

const char* const source_names[source_count] = {
    "carre",     "circle",    "blue",      "red",       "yellow",        "boule6",        "boule4",    "bigblue",
    "broken0",   "broken1",   "bombes_jaunes", "bombes_rouges", "hourglass", "attack_y0", "attack_r0", "attack_y1",
    "attack_r1", "attack_y2", "attack_r2", "attack_y3", "attack_r3",     "move_arrow",
};

std::string source_tga(source_id id) { return std::string("images/") + source_names[id] + ".tga"; }

const std::vector<set_cursor>& cursor_set() {
    using rule = drawing_rule;
    static const std::vector<set_cursor> cursors = {
        {"cursormove", move_frames, 0, source_square, rule::move, {}},
        {"cursorgrn", 1, 0, source_none, rule::none, {{0, 0, "cursorgrn0.tga"}}},
        {"cursorselect", 2, 0, source_none, rule::none, {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}},
        {"cursorred", 1, 0, source_none, rule::none, {{0, 0, "cursorred0.tga"}}},
        {"cursorload", load_frames, 0, source_square, rule::load, {}},
        {"cursorrevive", revive_frames, 0, source_square, rule::revive, {}},
        {"cursordefend", defend_frames, 0, source_square, rule::defend, {}},
        {"cursorpatrol", patrol_frames, 0, source_square, rule::patrol, {}},
        {"cursorprotect", protect_frames, 0, source_square, rule::protect, {}},
        {"cursorrepair", repair_frames, 0, source_square, rule::repair, {}},
        {"cursorattack", attack_frames, 0, source_circle, rule::attack, {}},
        {"cursornormal", 1, 0, source_none, rule::none, {{0, 0, "cursornormal0.tga"}}},
        {"cursorpickup", pickup_frames, 0, source_square, rule::pickup, {}},
        {"cursorairstrike", airstrike_frames, 0, source_circle, rule::airstrike, {}},
        {"cursorteleport", 0, teleport_frames_per_blue_row, source_square, rule::teleport, {}},
        {"cursorreclamate", reclamate_frames, 0, source_square, rule::reclamate, {}},
        {"cursorfindsite", 2, 0, source_none, rule::none,
         {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}},
        {"cursorcapture", capture_frames, 0, source_square, rule::capture, {}},
        {"cursorunload", unload_frames, 0, source_square, rule::unload, {}},
        {"cursorhourglass", hourglass_frames, 0, source_none, rule::hourglass, {}},
        {"cursortoofar", 2, 0, source_none, rule::none, {{14, 14, "cursortoofar0.tga"}, {14, 14, "cursortoofar1.tga"}}},
        {"pathicon", 1, 0, source_none, rule::none, {{5, 5, "pathicon0.tga"}}},
    };
    return cursors;
}

int frame_count(const set_cursor& cursor, int blue_rows) {
    return cursor.frames + cursor.frames_per_blue_row * blue_rows;
}

const char* const staging_folder = ".cursors-staging";
const char* const commit_record = "commit";
const char* const last_commit_record = ".cursors-last-commit";
