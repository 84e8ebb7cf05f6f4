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
// Crops the canvas to the smallest box holding every visible pixel (a
// canvas without any gives the 1 x 1 box at its centre), stages it as the
// run's file NAMEi.tga (see output_writer.h), appends its frame block to
// cursor, the canvas's centre as the hotspot, and notes it when it is cut
// at the canvas's edge.
file_problem output_frame(BITMAP* canvas, const std::string& name, int i, gaf_gadget& cursor, run_notices& notes,
                         frame_buffers& buffers, staging& files);
