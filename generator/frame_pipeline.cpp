#include "generator/frame_pipeline.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "generator/context.h"
#include "formats/description.h"
#include "generator/notices.h"
#include "generator/output_writer.h"
#include "formats/tga_writer.h"

context ctx;

namespace {

// Index of the first and last element with an alpha bit set; first > last
// when there is none.
void visible_span(const std::vector<std::uint32_t>& bits, std::uint32_t alpha_bits, int& first, int& last) {
    first = static_cast<int>(bits.size());
    last = -1;
    for (int i = 0; i < static_cast<int>(bits.size()); ++i)
        if (bits[i] & alpha_bits) {
            if (first > i) first = i;
            last = i;
        }
}

}  // namespace

void start_frame(BITMAP* base) {
    BITMAP* buf = ctx.buf;
    // clear_bitmap, a row at a time: zero is the clear colour in every pixel
    // layout.
    for (int y = 0; y < buf->h; ++y) std::memset(buf->line[y], 0, 4 * static_cast<std::size_t>(buf->w));
    if (base) draw_sprite(buf, base, (buf->w - base->w) >> 1, (buf->h - base->h) >> 1);
}

void show_frame() {
    if (!ctx.preview) return;
    clear_bitmap(screen);
    blit(ctx.buf, screen, 0, 0, 0, 0, ctx.buf->w, ctx.buf->h);
}

void output_frame(const std::string& name, int i) {
    int x = ctx.buf->w / 2;
    int y = ctx.buf->h / 2;
    char tmp[100];
    std::snprintf(tmp, sizeof tmp, "%s%d.tga", name.c_str(), i);
    note_frame(ctx.buf, name, i);
    save_image(ctx.buf, tmp, x, y);
    ctx.description->gadgets.back().frames.push_back({i, x, y, tmp});
}

void save_image(BITMAP* bmp, const std::string& filename, int& X, int& Y) {
    // A pixel is visible when one of its alpha bits is set (geta != 0). The
    // first and last rows holding one are found by OR-ing the pixels of each
    // row, from the top and from the bottom; the pixels OR-ed down each column
    // of the rows between tell which columns hold one.
    const std::uint32_t alpha_bits = static_cast<std::uint32_t>(makeacol(0, 0, 0, 255));
    const int w = bmp->w, h = bmp->h;
    const auto row_of = [bmp](int y) { return reinterpret_cast<const std::uint32_t*>(bmp->line[y]); };
    const auto visible_row = [&](int y) {
        const std::uint32_t* row = row_of(y);
        std::uint32_t bits = 0;
        for (int x = 0; x < w; ++x) bits |= row[x];
        return (bits & alpha_bits) != 0;
    };
    int my = 0, My = h - 1;
    while (my < h && !visible_row(my)) ++my;
    while (My > my && !visible_row(My)) --My;
    static std::vector<std::uint32_t> columns;
    columns.assign(w, 0);
    std::uint32_t* column = columns.data();
    for (int y = my; y <= My; ++y) {
        const std::uint32_t* row = row_of(y);
        for (int x = 0; x < w; ++x) column[x] |= row[x];
    }
    int mx, Mx;
    visible_span(columns, alpha_bits, mx, Mx);
    if (Mx < 0) {
        mx = Mx = X;
        my = My = Y;
    }
    X -= mx;
    Y -= my;
    static std::vector<unsigned char> bytes;
    bytes.clear();
    encode_tga(bmp, mx, my, Mx - mx + 1, My - my + 1, bytes);
    stage_frame(filename, bytes);
}
