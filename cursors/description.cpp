#include "description.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "context.h"
#include "failure.h"

namespace {

void check_written() {
    if (ctx.file->fail())
        fail("cursors.gaf.txt", std::string("cannot be written: ") +
                                    (errno ? std::strerror(errno) : "write failed"));
}

}  // namespace

void write_header() {
    std::ostream& file = *ctx.file;
    errno = 0;
    file << "[gadget0]" << std::endl;
    file << "{" << std::endl;
    file << "    filename=cursors.gaf;" << std::endl;
    file << "    entries=22;" << std::endl;
    file << "}" << std::endl;
    check_written();
}

void begin_gadget(int n, int frames, const std::string& name) {
    std::ostream& file = *ctx.file;
    errno = 0;
    file << "[gadget" << n << "]" << std::endl;
    file << "{" << std::endl;
    file << "    frames=" << frames << ";" << std::endl;
    file << "    name=" << name << ";" << std::endl;
    check_written();
}

void write_frame_block(int i, int x_pos, int y_pos, const std::string& filename) {
    std::ostream& file = *ctx.file;
    errno = 0;
    file << "    [frame" << i << "]" << std::endl;
    file << "    {" << std::endl;
    file << "        XPos=" << x_pos << ";" << std::endl;
    file << "        YPos=" << y_pos << ";" << std::endl;
    file << "        filename=" << filename << ";" << std::endl;
    file << "    }" << std::endl;
    check_written();
}

void end_gadget() {
    errno = 0;
    *ctx.file << "}" << std::endl;
    check_written();
}
