/*
 * Streams the gadget description as text to ctx.file, which must point to a stream before any
 * call. write_header comes first; then each gadget takes begin_gadget, its write_frame_block calls
 * and end_gadget, in that order, because begin_gadget leaves its brace open for the nested frames.
 */
#include "description.h"

#include <ostream>

#include "context.h"

void write_header() {
    *ctx.file << "[gadget0]\n"
                 "{\n"
                 "    filename=cursors.gaf;\n"
                 "    entries=22;\n"
                 "}\n";
}

void begin_gadget(int n, int frames, const std::string& name) {
    *ctx.file << "[gadget" << n << "]\n"
              << "{\n"
              << "    frames=" << frames << ";\n"
              << "    name=" << name << ";\n";
}

void write_frame_block(int i, int x_pos, int y_pos, const std::string& filename) {
    *ctx.file << "    [frame" << i << "]\n"
              << "    {\n"
              << "        XPos=" << x_pos << ";\n"
              << "        YPos=" << y_pos << ";\n"
              << "        filename=" << filename << ";\n"
              << "    }\n";
}

void end_gadget() { *ctx.file << "}\n"; }
