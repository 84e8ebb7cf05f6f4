#pragma once
// The cursor set: the source sprites a run reads and the 22 cursors it makes
// of them, in the order of the description. The one list of these names;
// the generator, the sheet, the starter, the guide pictures and the tests
// all read it.
#include <cstdint>
#include <string>
#include <vector>

// The sources, in the order a run loads them.
enum source_id : int {
    source_square,
    source_circle,
    source_blue,
    source_red,
    source_yellow,
    source_ball6,
    source_ball4,
    source_bigblue,
    source_broken0,
    source_broken1,
    source_bomb_yellow,
    source_bomb_red,
    source_hourglass,
    source_attack_y0,
    source_attack_r0,
    source_attack_y1,
    source_attack_r1,
    source_attack_y2,
    source_attack_r2,
    source_attack_y3,
    source_attack_r3,
    source_move_arrow,
    source_count,
    source_none = -1,
};

// Each source's name: it is read from images/NAME.tga or images/NAME.png.
extern const char* const source_names[source_count];

// "images/NAME.tga"
std::string source_tga(source_id id);

// The default sprites that cursors-starter draws, each told by a CRC-32 of
// its width, height and pixels (pixels_crc): their soft edges are drawn
// as the set has always looked, so a source left as its default is not
// noticed for them.
extern const unsigned long default_source_crc[source_count];

// A CRC-32 of an image: its width and height as two 32-bit numbers, then
// each pixel 0xAARRGGBB in reading order, all little-endian.
unsigned long pixels_crc(int w, int h, const std::vector<std::uint32_t>& argb);

// How an animated cursor's frames are drawn; the generator binds each to
// its drawing function.
enum class drawing_rule {
    none,  // a static cursor: hand-made images only
    move,
    load,
    revive,
    defend,
    patrol,
    protect,
    repair,
    attack,
    pickup,
    airstrike,
    teleport,
    reclamate,
    capture,
    unload,
    hourglass,
};

// The frame counts of the animated cursors. The teleport cursor has
// teleport_frames_per_blue_row frames for every row of the blue source.
constexpr int move_frames = 8;
constexpr int load_frames = 16;
constexpr int revive_frames = 18;
constexpr int defend_frames = 16;
constexpr int patrol_frames = 14;
constexpr int protect_frames = 8;
constexpr int repair_frames = 12;
constexpr int attack_frames = 10;
constexpr int pickup_frames = 24;
constexpr int airstrike_frames = 16;
constexpr int teleport_frames_per_blue_row = 6;
constexpr int reclamate_frames = 11;
constexpr int capture_frames = 13;
constexpr int unload_frames = 16;
constexpr int hourglass_frames = 8;

// A frame of a static cursor: its fixed hotspot and the hand-made image.
struct static_frame {
    int x_pos;
    int y_pos;
    const char* filename;
};

// One cursor of the set. A cursor has frames + frames_per_blue_row * (rows
// of blue) frames; an animated one draws them by its rule, each on the base
// source (if any) centred on the canvas; a static one names its fixed frames.
// sources lists every source an animated cursor's frames are drawn from:
// the base, each source its rule reads (for pixels or for a size), and the
// source an image the run derives (the turned hourglass, the transposed
// arrow) is made from. A change to any other source leaves its frames as
// they were.
struct set_cursor {
    const char* name;
    int frames;
    int frames_per_blue_row;
    source_id base;
    drawing_rule rule;
    std::vector<static_frame> fixed;
    std::vector<source_id> sources;
};

// The 22 cursors in description order.
const std::vector<set_cursor>& cursor_set();

// A cursor's frame count for a blue source blue_rows high.
int frame_count(const set_cursor& cursor, int blue_rows);

// A set folder's own working files: the folder a run stages its files in,
// and inside it the record of a commit under way (generator/commit_record.h).
// A record there means a run stopped during its final moves: the folder may
// hold parts of two sets until the next run finishes them.
extern const char* const staging_folder;
extern const char* const commit_record;
// The record of the last commit, beside them (formats/last_commit.h): what
// the next run need not draw again.
extern const char* const last_commit_record;
