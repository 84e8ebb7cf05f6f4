#include "generator/frame_pipeline.h"

#include <allegro.h>

#include <cstring>

#include "formats/description.h"
#include "formats/tga_writer.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "generator/visible_box.h"

namespace {

// A staged frame's hotspot, in its own image's coordinates, or the problem.
struct staged_frame {
    int x = 0;
    int y = 0;
    file_problem problem;
};

// Stages the part of the canvas in box, or where box holds nothing the 1 x 1
// box at its centre, which is the hotspot.
staged_frame stage_box(BITMAP* canvas, pixel_box box, const std::string& filename, frame_buffers& buffers,
                       staging& files) {
    const int x = canvas->w / 2;
    const int y = canvas->h / 2;
    if (!any_visible(box)) box = {x, y, x, y};
    buffers.bytes.clear();
    encode_tga(canvas, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1, buffers.bytes);
    return {x - box.left, y - box.top, stage_frame(files, filename, buffers.bytes)};
}

}  // namespace

void start_frame(BITMAP* canvas, BITMAP* base) {
    // clear_bitmap, a row at a time: zero is the clear colour in every pixel
    // layout.
    for (int y = 0; y < canvas->h; ++y) std::memset(canvas->line[y], 0, 4 * static_cast<std::size_t>(canvas->w));
    if (base) draw_sprite(canvas, base, (canvas->w - base->w) >> 1, (canvas->h - base->h) >> 1);
}

file_problem output_frame(BITMAP* canvas, const std::string& name, int i, gaf_gadget& cursor, run_notices& notes,
                         frame_buffers& buffers, staging& files) {
    const std::string filename = name + std::to_string(i) + ".tga";
    const pixel_box box = visible_box(canvas, buffers.columns);
    if (reaches_edge(canvas, box)) note_cut_frame(notes, name, i);
    const staged_frame staged = stage_box(canvas, box, filename, buffers, files);
    if (failed(staged.problem)) return staged.problem;
    cursor.frames.push_back({i, staged.x, staged.y, filename});
    return {};
}
