#include "generator/run.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

#include "generator/animations/animations.h"
#include "formats/description.h"
#include "platform/display.h"
#include "generator/failure.h"
#include "generator/frame_pipeline.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "generator/source_image.h"

namespace {

// Each source is read from images/NAME.tga or, where that does not exist,
// images/NAME.png.
struct source_file {
    const char* stem;
    BITMAP* context::*image;
};

const source_file source_files[] = {
    {"images/carre", &context::square},
    {"images/circle", &context::circle},
    {"images/blue", &context::blue},
    {"images/red", &context::red},
    {"images/yellow", &context::yellow},
    {"images/boule6", &context::ball6},
    {"images/boule4", &context::ball4},
    {"images/bigblue", &context::bigblue},
    {"images/broken0", &context::broken0},
    {"images/broken1", &context::broken1},
    {"images/bombes_jaunes", &context::bomb_y},
    {"images/bombes_rouges", &context::bomb_r},
    {"images/hourglass", &context::hourglass},
    {"images/attack_y0", &context::attack_y0},
    {"images/attack_r0", &context::attack_r0},
    {"images/attack_y1", &context::attack_y1},
    {"images/attack_r1", &context::attack_r1},
    {"images/attack_y2", &context::attack_y2},
    {"images/attack_r2", &context::attack_r2},
    {"images/attack_y3", &context::attack_y3},
    {"images/attack_r3", &context::attack_r3},
    {"images/move_arrow", &context::move_arrow},
};

void make_derived(void (*step)(), BITMAP* context::*image, const char* name) {
    step();
    if (!(ctx.*image)) fail(name, "cannot create the bitmap");
}

void start_library() {
    if (!ctx.no_preview && have_display() && allegro_init() == 0) {
        install_mouse();
        install_keyboard();
        set_color_depth(32);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) == 0) {
            ctx.preview = true;
            return;
        }
        notice(std::string("cannot open the preview window (") + allegro_error + "), preview is off");
        return;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        fail("graphics library", std::string("cannot start: ") + allegro_error);
    set_color_depth(32);
    if (!ctx.no_preview) notice("no display, preview is off");
}

void run_animated(int gadget, const cursor_entry& entry) {
    const int frames = frame_count(entry);
    ctx.description->gadgets.push_back({gadget, entry.name, {}});
    for (int i = 0; i < frames; ++i) {
        start_frame(entry.base ? ctx.*entry.base : nullptr);
        entry.draw(i);
        show_frame();
        output_frame(entry.name, i);
    }
}

void run_static(int gadget, const cursor_entry& entry) {
    gaf_gadget written{gadget, entry.name, {}};
    for (int i = 0; i < entry.frames; ++i)
        written.frames.push_back({i, entry.fixed[i].x_pos, entry.fixed[i].y_pos, entry.fixed[i].filename});
    ctx.description->gadgets.push_back(written);
}

// Every output file is staged and moved into place at the end, the
// description last (output_writer.h); the description is collected in memory
// until then.
void generate() {
    lock_output_folder();
    start_library();
    load_source_images();
    ctx.buf = create_bitmap(128, 128);
    if (!ctx.buf) fail("canvas", "cannot create the 128 x 128 bitmap");
    open_staging();
    gaf_file description{"cursors.gaf", {}};
    ctx.description = &description;
    int gadget = 1;
    for (const cursor_entry& entry : entry_sequence()) {
        if (entry.draw)
            run_animated(gadget, entry);
        else
            run_static(gadget, entry);
        ++gadget;
    }
    ctx.description = nullptr;
    stage_description(description_text(description));
    commit_output();
}

}  // namespace

const std::vector<cursor_entry>& entry_sequence() {
    static const std::vector<cursor_entry> entries = {
        {"cursormove", 8, &context::square, draw_cursormove_frame, {}},
        {"cursorgrn", 1, nullptr, nullptr, {{0, 0, "cursorgrn0.tga"}}},
        {"cursorselect", 2, nullptr, nullptr, {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}},
        {"cursorred", 1, nullptr, nullptr, {{0, 0, "cursorred0.tga"}}},
        {"cursorload", 16, &context::square, draw_cursorload_frame, {}},
        {"cursorrevive", 18, &context::square, draw_cursorrevive_frame, {}},
        {"cursordefend", 16, &context::square, draw_cursordefend_frame, {}},
        {"cursorpatrol", 14, &context::square, draw_cursorpatrol_frame, {}},
        {"cursorprotect", 8, &context::square, draw_cursorprotect_frame, {}},
        {"cursorrepair", 12, &context::square, draw_cursorrepair_frame, {}},
        {"cursorattack", 10, &context::circle, draw_cursorattack_frame, {}},
        {"cursornormal", 1, nullptr, nullptr, {{0, 0, "cursornormal0.tga"}}},
        {"cursorpickup", 24, &context::square, draw_cursorpickup_frame, {}},
        {"cursorairstrike", 16, &context::circle, draw_cursorairstrike_frame, {}},
        {"cursorteleport", 0, &context::square, draw_cursorteleport_frame, {}},
        {"cursorreclamate", 11, &context::square, draw_cursorreclamate_frame, {}},
        {"cursorfindsite", 2, nullptr, nullptr, {{10, 11, "cursorselect0.tga"}, {10, 11, "cursorselect1.tga"}}},
        {"cursorcapture", 13, &context::square, draw_cursorcapture_frame, {}},
        {"cursorunload", 16, &context::square, draw_cursorunload_frame, {}},
        {"cursorhourglass", 8, nullptr, draw_cursorhourglass_frame, {}},
        {"cursortoofar", 2, nullptr, nullptr, {{14, 14, "cursortoofar0.tga"}, {14, 14, "cursortoofar1.tga"}}},
        {"pathicon", 1, nullptr, nullptr, {{5, 5, "pathicon0.tga"}}},
    };
    return entries;
}

int frame_count(const cursor_entry& entry) {
    return entry.frames ? entry.frames : 6 * ctx.blue->h;
}

namespace {

// A folder without images/ at all is one problem, not 22.
void check_images_folder() {
    struct stat st {};
    const std::string hint = " (the source sprites go there; cursors-starter DIR writes a set to start from)";
    if (stat("images", &st) != 0) fail("images", std::strerror(errno) + hint);
    if (!S_ISDIR(st.st_mode)) fail("images", "not a folder" + hint);
}

}  // namespace

void load_source_images() {
    check_images_folder();
    std::vector<std::string> problems;
    for (const source_file& source : source_files) {
        const source_image loaded = load_source_image(source.stem);
        ctx.*source.image = loaded.image;
        if (!loaded.image) {
            problems.push_back(loaded.file + ": " + loaded.problem);
            continue;
        }
        note_source(loaded.file, loaded.image);
        if (source.image == &context::hourglass)
            make_derived(make_hourglass_rev, &context::hourglass_rev, "hourglass_rev");
        if (source.image == &context::move_arrow)
            make_derived(make_move_arrow2, &context::move_arrow2, "move_arrow2");
        if (source.image == &context::blue && loaded.image->h < 2)
            problems.push_back(loaded.file + ": blue must be at least 2 rows high");
    }
    if (!problems.empty()) fail_all(problems);
}

int run_cursors() {
    try {
        generate();
        print_notices();
        allegro_exit();
        return 0;
    } catch (const run_failure& failure) {
        discard_staging();
        std::cerr << "cursors: " << failure.what() << std::endl;
        return 1;
    }
}
