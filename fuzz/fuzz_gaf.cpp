// Feeds arbitrary text to the reader of cursors.gaf.txt. The reader must never
// crash, and a text it accepts as a whole set of 22 gadgets must be exactly
// what the generator's writers make of the parsed content.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "context.h"
#include "description.h"
#include "gaf_reader.h"

namespace {

std::string written_again(const gaf_file& gaf) {
    std::ostringstream out;
    ctx.file = &out;
    write_header();
    for (const gaf_gadget& gadget : gaf.gadgets) {
        begin_gadget(gadget.number, static_cast<int>(gadget.frames.size()), gadget.name);
        for (const gaf_frame& frame : gadget.frames)
            write_frame_block(frame.number, frame.x_pos, frame.y_pos, frame.filename);
        end_gadget();
    }
    ctx.file = nullptr;
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    gaf_file gaf;
    gaf_error error;
    if (!read_gaf(text, gaf, error)) {
        if (error.line == 0 || error.message.empty()) std::abort();
        return 0;
    }
    if (gaf.archive == "cursors.gaf" && gaf.gadgets.size() == 22 && written_again(gaf) != text) std::abort();
    return 0;
}
