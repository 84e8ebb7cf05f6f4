#pragma once
#include <string>

// Writers of cursors.gaf.txt; each writes whole lines to ctx.file, flushing
// every line, and fails the run when the stream cannot take them.
void write_header();
void begin_gadget(int n, int frames, const std::string& name);
void write_frame_block(int i, int x_pos, int y_pos, const std::string& filename);
void end_gadget();
