/*
 * Keeps the fixed data of the set in tables tied together by position: source names and default
 * checksums are indexed by source_id, and the cursor table refers to sources by the same ids.
 * pixels_crc computes a checksum in the form default_source_crc holds, and frame_count turns a
 * cursor's entry and the height of the blue source into a number of frames.
 */
#include "formats/cursor_set.h"

#include <zlib.h>

// The order must be that of source_id: source_ball6 is 5 and finds "boule6". The length is fixed
// by source_count, so a name left out would still compile and leave a null pointer at the end.
const char* const source_names[source_count] = {
    "carre",     "circle",    "blue",      "red",       "yellow",        "boule6",        "boule4",    "bigblue",
    "broken0",   "broken1",   "bombes_jaunes", "bombes_rouges", "hourglass", "attack_y0", "attack_r0", "attack_y1",
    "attack_r1", "attack_y2", "attack_r2", "attack_y3", "attack_r3",     "move_arrow",
};

// id must be a real source: source_none (-1) and source_count both lie outside the array.
std::string source_tga(source_id id) { return std::string("images/") + source_names[id] + ".tga"; }

const unsigned long default_source_crc[source_count] = {
    0x078b1946, 0x899dada0, 0x0a40e7f9, 0x7578e9db, 0x6952458b, 0xdf04c5b3,
    0xe957328c, 0x9a761605, 0x821d4e60, 0xda14b6d4, 0xab183e48, 0xbd6a5715,
    0xae0a26e7, 0x11fb5d63, 0xb72191c9, 0xfe3be60b, 0x5efd56b1, 0x45a61439,
    0xfc7ea570, 0x811214f7, 0x5562b73b, 0x4255025d,
};

unsigned long pixels_crc(int w, int h, const std::vector<std::uint32_t>& argb) {
    std::vector<unsigned char> bytes;
    bytes.reserve(8 + 4 * argb.size());
    const auto put = [&bytes](std::uint32_t v) {
        // Shifts out the low byte first, whatever the machine's own byte order: 0x11223344 goes in
        // as 44 33 22 11.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // The size goes in ahead of the pixels, so a 2 by 8 and a 4 by 4 image with the same 16 pixels
    // give different input.
    put(static_cast<std::uint32_t>(w));
    put(static_cast<std::uint32_t>(h));
    for (const std::uint32_t pixel : argb) put(pixel);
    // The inner call with Z_NULL returns zlib's starting value. An image of max_image_side each
    // way makes 67108872 bytes, which uInt holds.
    return crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
}

const std::vector<set_cursor>& cursor_set() {
    using rule = drawing_rule;
    // Built at the first call and kept until the program ends, so references to it stay valid. The
    // last commit's record lists animated cursors in this order; reordering them makes existing
    // records unreadable.
    static const std::vector<set_cursor> cursors = {
        {"cursormove", move_frames, 0, source_square, rule::move, {},
         {source_square, source_move_arrow}},
        {"cursorgrn", 1, 0, source_none, rule::none, {{0, 0, "cursorgrn0.tga"}}, {}},
        {"cursorselect", 2, 0, source_none, rule::none, {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}, {}},
        {"cursorred", 1, 0, source_none, rule::none, {{0, 0, "cursorred0.tga"}}, {}},
        {"cursorload", load_frames, 0, source_square, rule::load, {},
         {source_square, source_blue}},
        {"cursorrevive", revive_frames, 0, source_square, rule::revive, {},
         {source_square, source_blue}},
        {"cursordefend", defend_frames, 0, source_square, rule::defend, {},
         {source_square}},
        {"cursorpatrol", patrol_frames, 0, source_square, rule::patrol, {},
         {source_square, source_ball6, source_ball4}},
        {"cursorprotect", protect_frames, 0, source_square, rule::protect, {},
         {source_square}},
        {"cursorrepair", repair_frames, 0, source_square, rule::repair, {},
         {source_square, source_broken0, source_broken1, source_bigblue}},
        {"cursorattack", attack_frames, 0, source_circle, rule::attack, {},
         {source_circle, source_attack_y0, source_attack_r0, source_attack_y1, source_attack_r1,
          source_attack_y2, source_attack_r2, source_attack_y3, source_attack_r3}},
        {"cursornormal", 1, 0, source_none, rule::none, {{0, 0, "cursornormal0.tga"}}, {}},
        {"cursorpickup", pickup_frames, 0, source_square, rule::pickup, {},
         {source_square, source_move_arrow, source_blue}},
        {"cursorairstrike", airstrike_frames, 0, source_circle, rule::airstrike, {},
         {source_circle, source_bomb_yellow, source_bomb_red}},
        {"cursorteleport", 0, teleport_frames_per_blue_row, source_square, rule::teleport, {},
         {source_square, source_blue}},
        {"cursorreclamate", reclamate_frames, 0, source_square, rule::reclamate, {},
         {source_square, source_blue}},
        {"cursorfindsite", 2, 0, source_none, rule::none,
         {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}, {}},
        {"cursorcapture", capture_frames, 0, source_square, rule::capture, {},
         {source_square, source_yellow, source_red, source_blue}},
        {"cursorunload", unload_frames, 0, source_square, rule::unload, {},
         {source_square, source_blue}},
        {"cursorhourglass", hourglass_frames, 0, source_none, rule::hourglass, {},
         {source_hourglass}},
        {"cursortoofar", 2, 0, source_none, rule::none, {{14, 14, "cursortoofar0.tga"}, {14, 14, "cursortoofar1.tga"}}, {}},
        {"pathicon", 1, 0, source_none, rule::none, {{5, 5, "pathicon0.tga"}}, {}},
    };
    return cursors;
}

int frame_count(const set_cursor& cursor, int blue_rows) {
    // cursorteleport with a blue source of 32 rows has 0 + 6 * 32 = 192 frames; cursormove has 8 +
    // 0 * 32 = 8 whatever the rows.
    return cursor.frames + cursor.frames_per_blue_row * blue_rows;
}

const char* const staging_folder = ".cursors-staging";
const char* const commit_record = "commit";
const char* const last_commit_record = ".cursors-last-commit";
