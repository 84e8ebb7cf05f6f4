#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command_line/report.h"

struct BITMAP;
struct gaf_gadget;
struct run_notices;
struct staging;

// Scratch space a run saves its frames through, kept from frame to frame.
struct frame_buffers {
    std::vector<std::uint32_t> columns;
    std::vector<unsigned char> bytes;
};

// Clears the canvas and draws base (if any) centred on it.
void start_frame(BITMAP* canvas, BITMAP* base);
// Crops and stages the canvas as NAMEi.tga, appends its frame block to
// cursor and notes it when it is cut at the canvas's edge.
file_problem output_frame(BITMAP* canvas, const std::string& name, int i, gaf_gadget& cursor, run_notices& notes,
                         frame_buffers& buffers, staging& files);
// Stages the smallest box of bmp holding every visible pixel as the run's
// file filename (see output_writer.h); x and y come in as a point of bmp
// and leave in the saved image's coordinates. A bitmap without visible
// pixels saves the 1 x 1 box at (x, y).
file_problem save_image(BITMAP* bmp, const std::string& filename, int& x, int& y, frame_buffers& buffers,
                       staging& files);
