// Feeds arbitrary text to the reader of cursors.gaf.txt. The reader must never
// crash, and a text it accepts as a whole set of 22 gadgets must be exactly
// what the writer makes of the parsed content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const gaf_read read = read_gaf(text);
    if (!read.problem.empty()) {
        if (read.line == 0 || !read.file.gadgets.empty() || !read.file.archive.empty()) std::abort();
        return 0;
    }
    const gaf_file& gaf = read.file;
    if (gaf.archive == "cursors.gaf" && gaf.gadgets.size() == 22 && description_text(gaf) != text) std::abort();
    return 0;
}
