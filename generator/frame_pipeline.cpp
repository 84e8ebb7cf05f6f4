#include "generator/frame_pipeline.h"

#include <allegro.h>

#include <cstring>

#include "formats/description.h"
#include "formats/tga_writer.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "generator/visible_box.h"

namespace {

// Stages the part of bmp in box, or where box holds nothing the 1 x 1 box
// at (x, y), moving (x, y) into the staged image's coordinates.
file_problem save_box(BITMAP* bmp, pixel_box box, const std::string& filename, int& x, int& y,
                     frame_buffers& buffers, staging& files) {
    if (!any_visible(box)) box = {x, y, x, y};
    x -= box.left;
    y -= box.top;
    buffers.bytes.clear();
    encode_tga(bmp, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1, buffers.bytes);
    return stage_frame(files, filename, buffers.bytes);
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
    int x = canvas->w / 2;
    int y = canvas->h / 2;
    const std::string filename = name + std::to_string(i) + ".tga";
    const pixel_box box = visible_box(canvas, buffers.columns);
    if (reaches_edge(canvas, box)) note_cut_frame(notes, name, i);
    const file_problem problem = save_box(canvas, box, filename, x, y, buffers, files);
    if (failed(problem)) return problem;
    cursor.frames.push_back({i, x, y, filename});
    return {};
}

file_problem save_image(BITMAP* bmp, const std::string& filename, int& x, int& y, frame_buffers& buffers,
                       staging& files) {
    return save_box(bmp, visible_box(bmp, buffers.columns), filename, x, y, buffers, files);
}
