// Lays out and writes the sheet and the page of descriptions made from the
// input, as cursors-sheet does: the text itself after a 't', or else a set
// built from the bytes (how many cursors and frames, hotspots, name lengths,
// which of a few files each frame names). The files are made in memory:
// tiny images of 1 to 3 pixels each way, sizes known from a header only, or
// missing. Whatever the description, nothing may crash, the sheet keeps
// within its limits with every cell on it, and both outputs are written
// (each may only be refused as too large). scripts/fuzz.sh bounds the
// memory a run may take.
#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/description.h"
#include "fuzz_library.h"
#include "page/preview_page.h"
#include "sheet/contact_sheet.h"

namespace {

// The input, a byte at a time; 0 once it runs out.
struct byte_source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int next() { return at < size ? data[at++] : 0; }
    int next16() { return next() << 8 | next(); }
};

constexpr int file_pool = 6;
// A sheet of up to drawn_pixels is drawn, and of up to encoded_pixels also
// encoded and written; a larger one is only laid out and checked, so that a
// run stays quick (a new bitmap of the largest sheet takes a tenth of a
// second to set up, and instrumented, encoding takes about a second a million
// pixels). The drawing is the same at any size.
constexpr long long drawn_pixels = 1LL << 24;
constexpr long long encoded_pixels = 1LL << 18;

std::string pool_file(int i) { return "f" + std::to_string(i) + ".tga"; }

// A hotspot coordinate: mostly near the image, sometimes far out.
int hotspot(byte_source& in) {
    const int b = in.next();
    switch (b % 8) {
        case 0: return b % 2 ? 2147483647 : -2147483647 - 1;
        case 1: return (b - 128) * 40;
        default: return b % 17 - 8;
    }
}

// A frame count: mostly small, sometimes up to and past what a gadget may
// have.
int frame_count(byte_source& in) {
    const int b = in.next();
    if (b < 224) return b % 9;
    return (b - 224) << 11 | in.next() << 3;  // up to 65 528
}

// A cursor name of about length characters, some of them markup.
std::string name_of(int number, int length) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789<>&\"'_-";
    std::string name = "c" + std::to_string(number);
    while (static_cast<int>(name.size()) < length) name += letters[name.size() % (sizeof letters - 1)];
    return name;
}

// A set from the bytes, written and read back as the program would read
// it; false when the reader refuses it.
bool built_set(byte_source& in, gaf_file& file) {
    gaf_file built{"cursors.gaf", {}};
    const int gadgets = in.next() < 240 ? in.next() % 40 : in.next16();
    long long frames_in_all = 0;
    for (int g = 1; g <= gadgets; ++g) {
        const int length = in.next() < 250 ? 1 + in.next() % 24 : 200 + in.next();
        built.gadgets.push_back({g, name_of(g, length), {}});
        const int frames = frame_count(in);
        frames_in_all += frames;
        if (frames_in_all > max_gaf_frames + 16) break;  // past the reader's cap: enough to try it
        for (int i = 0; i < frames; ++i) {
            const int x = hotspot(in);
            const int y = hotspot(in);
            built.gadgets.back().frames.push_back({i, x, y, pool_file(in.next() % file_pool)});
        }
    }
    gaf_read read = read_gaf(description_text(built));
    file = std::move(read.file);
    return read.problem.empty();
}

// The files the set names, made in memory from the bytes that remain, or
// for a text from each name's length.
frame_images images_of(const gaf_file& file, byte_source& in) {
    std::set<std::string> names;
    for (const gaf_gadget& cursor : file.gadgets)
        for (const gaf_frame& frame : cursor.frames) names.insert(frame.filename);
    frame_images images;
    for (const std::string& name : names) {
        const int kind = in.at < in.size ? in.next() : static_cast<int>(name.size() * 37);
        const int w = 1 + kind / 4 % 3;
        const int h = 1 + kind / 12 % 3;
        if (kind % 4 == 0) {
            images.problems[name] = "No such file or directory";
        } else if (kind % 4 == 1) {
            const int side = 1 << (kind / 4 % 13);  // a header's size, up to 4096
            images.sizes[name] = {side, kind % 3 ? side : 1};
            images.problems[name] = "TGA pixel data ends early";
        } else {
            bitmap_ptr image = new_bitmap(w, h);
            if (!image) std::abort();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    putpixel(image.get(), x, y,
                             makeacol32(in.next(), in.next(), in.next(), kind % 4 == 2 ? 255 : in.next()));
            images.sizes[name] = {w, h};
            images.loaded[name] = std::shared_ptr<BITMAP>(image.release(), bitmap_deleter());
        }
    }
    return images;
}

bool on_sheet(const sheet_layout& layout, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= layout.width && y + h <= layout.height;
}

// Every number of the layout keeps to the limits and to the set.
void check_layout(const gaf_file& file, const sheet_layout& layout) {
    if (!layout.fits) return;
    if (layout.width < 1 || layout.height < 1 || layout.width > max_sheet_side || layout.height > max_sheet_side ||
        static_cast<long long>(layout.width) * layout.height > max_sheet_pixels)
        std::abort();
    if (layout.rows.size() != file.gadgets.size()) std::abort();
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const row_layout& row = layout.rows[r];
        const frame_selection& shown = row.shown;
        if (shown.head + shown.gap + shown.tail != file.gadgets[r].frames.size()) std::abort();
        if (row.cells.size() != shown.head + shown.tail) std::abort();
        if (row.label_x + text_length(font, row.label.c_str()) > layout.width) std::abort();
        if (!on_sheet(layout, row.label_x, row.label_y, 1, text_height(font))) std::abort();
        for (const cell_layout& cell : row.cells)  // with its number under it
            if (!frame_shown(shown, cell.frame) ||
                !on_sheet(layout, cell.x, cell.y, cell.w, cell.h + 2 + text_height(font)))
                std::abort();
        if (shown.gap > 0 && !on_sheet(layout, row.gap.x, row.gap.y, row.gap.w, row.gap.h)) std::abort();
    }
}

// The width and height a PNG file's header gives.
bool png_size(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    return true;
}

// One folder for the outputs of every run, in $TMPDIR (scripts/fuzz.sh
// gives its own), gone at a normal exit.
std::string output_dir;

std::string output_path(const char* name) { return output_dir + "/" + name; }

void remove_outputs() {
    std::remove(output_path("s.png").c_str());
    std::remove(output_path("p.html").c_str());
    std::remove(output_dir.c_str());
}

void make_output_dir_once() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_layout.XXXXXX";
        if (!mkdtemp(name.data())) std::abort();
        output_dir = name;
        std::atexit(remove_outputs);
        return true;
    }();
    (void)made;
}

// Writes the sheet: at the layout's size, or refused as too large when no
// sheet holds the set.
void check_written_sheet(const gaf_file& file, const set_view& view, const frame_images& images,
                         const sheet_layout& layout) {
    const std::string sheet_path = output_path("s.png");
    const sheet_written sheet = write_sheet(file, view, images, sheet_path);
    if (layout.fits) {
        int w = 0;
        int h = 0;
        if (!sheet.problem.empty() || !png_size(sheet_path, w, h) || w != layout.width || h != layout.height)
            std::abort();
    } else if (sheet.problem.rfind("the sheet would be too large", 0) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_library_once();
    make_output_dir_once();
    byte_source in{data, size};
    gaf_file file;
    if (size > 0 && data[0] == 't') {
        gaf_read read = read_gaf(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        if (!read.problem.empty()) return 0;
        file = std::move(read.file);
        in.at = size;
    } else {
        in.next();
        if (!built_set(in, file)) return 0;
    }
    frame_images images = images_of(file, in);
    const std::vector<frame_selection> shown = sheet_frames(file, view_of_set(file, images));
    const sheet_layout layout = layout_sheet(file, view_of_set(file, images));
    check_layout(file, layout);
    if (shown.size() != (layout.fits ? file.gadgets.size() : 0)) std::abort();
    const set_view view = view_of_set(file, images, shown);
    const long long pixels = static_cast<long long>(layout.width) * layout.height;
    if (layout.fits && pixels <= drawn_pixels) {
        const bitmap_ptr drawn = draw_sheet(file, view, images, layout);
        if (!drawn || drawn->w != layout.width || drawn->h != layout.height) std::abort();
    }
    if (pixels <= encoded_pixels) check_written_sheet(file, view, images, layout);
    const std::string page = write_preview_page(file, view, images, output_path("p.html"));
    if (!page.empty() && page.rfind("the page would be too large", 0) != 0) std::abort();
    return 0;
}
