#include "frame_pipeline.h"

#include <allegro.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "context.h"
#include "description.h"
#include "failure.h"

context ctx;

namespace {

// The library's TGA writer stores an 18-byte header and 4 bytes a pixel; a
// shorter file means a write that failed unreported (a full disk).
void check_saved(const std::string& filename, int w, int h) {
    struct stat st {};
    if (stat(filename.c_str(), &st) != 0) fail(filename, std::string("cannot be saved: ") + std::strerror(errno));
    if (S_ISREG(st.st_mode) && st.st_size == 18 + 4 * static_cast<off_t>(w) * h) return;
    fail(filename, "cannot be saved: the file is incomplete (disk full?)");
}

// The pixels of a row OR-ed together have an alpha bit set when any pixel of
// the row has.
bool any_visible(const std::uint32_t* row, int w, std::uint32_t alpha_bits) {
    std::uint32_t bits = 0;
    for (int x = 0; x < w; ++x) bits |= row[x];
    return (bits & alpha_bits) != 0;
}

}  // namespace

void start_frame(BITMAP* base) {
    BITMAP* buf = ctx.buf;
    clear_bitmap(buf);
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
    save_image(ctx.buf, tmp, x, y);
    write_frame_block(i, x, y, tmp);
}

void save_image(BITMAP* bmp, const std::string& filename, int& X, int& Y) {
    // A pixel is visible when any of its alpha bits is set: geta(c) != 0.
    const std::uint32_t alpha_bits = static_cast<std::uint32_t>(makeacol(0, 0, 0, 255));
    int mx = bmp->w - 1, my = bmp->h - 1, Mx = 0, My = 0;
    bool any = false;
    for (int y = 0; y < bmp->h; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(bmp->line[y]);
        if (!any_visible(row, bmp->w, alpha_bits)) continue;
        int first = 0;
        while (!(row[first] & alpha_bits)) ++first;
        int last = bmp->w - 1;
        while (!(row[last] & alpha_bits)) --last;
        any = true;
        if (y < my) my = y;
        if (y > My) My = y;
        if (first < mx) mx = first;
        if (last > Mx) Mx = last;
    }
    if (!any) {
        mx = Mx = X;
        my = My = Y;
    }
    X -= mx;
    Y -= my;
    const int w = Mx - mx + 1;
    const int h = My - my + 1;
    BITMAP* temporary = create_bitmap(w, h);
    if (!temporary) fail(filename, "cannot create a " + std::to_string(w) + " x " + std::to_string(h) + " bitmap");
    blit(bmp, temporary, mx, my, 0, 0, w, h);
    errno = 0;
    const int failed = save_bitmap(filename.c_str(), temporary, nullptr);
    const int saved_errno = errno;
    destroy_bitmap(temporary);
    // The library reports a failed write to a full disk as EFAULT.
    if (failed)
        fail(filename, std::string("cannot be saved: ") +
                           (saved_errno && saved_errno != EFAULT ? std::strerror(saved_errno) : "write failed (disk full?)"));
    check_saved(filename, w, h);
}
