#pragma once
#include <string>

// Writers of cursors.gaf.txt; each writes whole lines, ending in a single
// LF, to ctx.file. A run collects them in memory and stages the description
// whole at its end.
void write_header();
void begin_gadget(int n, int frames, const std::string& name);
void write_frame_block(int i, int x_pos, int y_pos, const std::string& filename);
void end_gadget();
