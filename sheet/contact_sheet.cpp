#include "sheet/contact_sheet.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "formats/cursor_set.h"
#include "formats/png_writer.h"
#include "platform/memory_hint.h"

namespace {

constexpr int hotspot_reach = 6;    // image pixels the marker needs around the hotspot
constexpr int checker_size = 8;     // sheet pixels per checkerboard square
constexpr int cell_pad = 4;
constexpr int cell_gap = 8;
constexpr int text_scale = 2;       // the library's 8-pixel font, drawn twice its size: 16 pixels high
constexpr int number_height = 20;   // the frame number under a cell
constexpr int label_height = 24;
// Above the rows: the set's name, then the legend of the marks.
constexpr int header_height = 2 * 8 * text_scale + 22;
constexpr int row_gap = 18;
constexpr int margin = 12;
// Cells wrap to a new line past the first of these widths at which the
// sheet keeps within its limits.
constexpr long long wrap_widths[] = {1240, 2480, 4960, 9920, max_sheet_side - 2 * margin};
constexpr long long max_label_width = max_sheet_side - 2 * margin;  // a longer label is cut
// A sheet pixel takes 4 bytes.
static_assert(4 * max_sheet_pixels <= max_bitmap_bytes, "the largest sheet must be a bitmap new_bitmap makes");
constexpr std::size_t no_budget = static_cast<std::size_t>(-1);  // every frame shown

// Image pixels around the hotspot that every cell of a cursor shows: its
// box, with room for the marker.
view_box cell_extent(const cursor_view& cursor) {
    const view_box& b = cursor.box;
    // Right and bottom are exclusive, hence the + 1: a box lying within the reach gives -6 to 7,
    // 13 pixels with the hotspot's own in the middle.
    return {std::min(b.left, -hotspot_reach), std::min(b.top, -hotspot_reach), std::max(b.right, hotspot_reach + 1),
            std::max(b.bottom, hotspot_reach + 1)};
}

int text_w(const std::string& text) { return text_scale * text_length(font, text.c_str()); }
int text_h() { return text_scale * text_height(font); }

// Text at text_scale, each pixel of the font a block; centred on x when
// centre is true.
void draw_text(BITMAP* sheet, const std::string& text, int x, int y, int colour, bool centre = false) {
    if (text.empty()) return;
    const bitmap_ptr small = new_bitmap(text_length(font, text.c_str()), text_height(font));
    if (!small) return;
    clear_to_color(small.get(), bitmap_mask_color(small.get()));
    textout_ex(small.get(), font, text.c_str(), 0, 0, colour, -1);
    const int w = small->w * text_scale;
    masked_stretch_blit(small.get(), sheet, 0, 0, small->w, small->h, centre ? x - w / 2 : x, y, w,
                        small->h * text_scale);
}

// What a static cursor's row says after its label.
const char* const static_tag = "static";

bool is_static(const std::string& name) {
    for (const set_cursor& entry : cursor_set())
        if (entry.rule == drawing_rule::none && entry.name == name) return true;
    return false;
}

std::string row_label(const gaf_gadget& cursor) {
    const std::size_t n = cursor.frames.size();
    return std::to_string(cursor.number) + "  " + cursor.name + "  " + std::to_string(n) +
           (n == 1 ? " frame" : " frames");
}

// label, cut to fit max_label_width pixels and ending in "..." then.
std::string clipped(const std::string& label) {
    if (text_w(label) <= max_label_width) return label;
    std::string cut = label;
    while (!cut.empty() && text_w(cut + "...") > max_label_width) cut.pop_back();
    return cut + "...";
}

// Used both to measure the gap in row_geometry_of and to draw it in draw_gap, so the room kept is
// for the very text shown.
std::string gap_text(std::size_t count) { return "... " + std::to_string(count) + " more"; }

// The static tag's box after a label, with its gap.
int tag_width() { return 12 + text_w(static_tag) + 8; }

// What the layout needs to know of a cursor, whatever the scale and width.
struct cursor_plan {
    view_box e;
    std::string label;
    long long label_w;
    long long number_w;  // the widest frame number
    std::size_t frames;
};

cursor_plan plan_cursor(const gaf_gadget& cursor, const cursor_view& view) {
    int widest = 0;
    for (const gaf_frame& frame : cursor.frames) widest = std::max(widest, frame.number);
    std::string label = clipped(row_label(cursor));
    long long label_w = text_w(label);
    if (is_static(cursor.name)) label_w = std::min(max_label_width, label_w + tag_width());
    return {cell_extent(view), std::move(label), label_w, text_w(std::to_string(widest)), cursor.frames.size()};
}

// How a whole sheet is laid out: the scale, the width cells wrap at and how
// many frames a cursor shows at most.
struct sheet_plan {
    int scale;
    long long wrap;
    std::size_t budget;
};

// A cursor's row under a plan, in numbers wide enough never to overflow.
// Cells sit in slots, per_line to a line; the gap takes gap_slots slots of
// one line from gap_start.
struct row_geometry {
    // The step runs from the left edge of one slot to that of the next, so it holds the cell and
    // the space after it.
    long long cell_w, cell_h, step, per_line;
    frame_selection shown;
    // slots counts the gap's slots and those left empty before it too, not just the cells.
    long long gap_start, gap_slots, slots, lines;
    // right is the sheet x where the row ends, with the left margin in it but not the right one;
    // height includes the label.
    long long right, height;
};

row_geometry row_geometry_of(const cursor_plan& g, const sheet_plan& p) {
    row_geometry r{};
    r.cell_w = std::max(p.scale * static_cast<long long>(g.e.right - g.e.left) + 2 * cell_pad, g.number_w + 2);
    r.cell_h = p.scale * static_cast<long long>(g.e.bottom - g.e.top) + 2 * cell_pad;
    r.step = r.cell_w + cell_gap;
    r.per_line = 1 + std::max(0LL, (p.wrap - r.cell_w) / r.step);
    r.shown = select_frames(g.frames, p.budget);
    // Lines of equal length: 8 frames as 4 + 4, not 7 + 1.
    if (r.shown.gap == 0 && static_cast<long long>(r.shown.head) > r.per_line) {
        const long long n = static_cast<long long>(r.shown.head);
        r.per_line = (n + (n + r.per_line - 1) / r.per_line - 1) / ((n + r.per_line - 1) / r.per_line);
    }
    const auto head = static_cast<long long>(r.shown.head);
    const auto tail = static_cast<long long>(r.shown.tail);
    r.gap_start = head;
    r.slots = head;
    if (r.shown.gap > 0) {
        const long long gap_w = text_w(gap_text(r.shown.gap)) + 2 * cell_pad;
        r.gap_slots = std::clamp((gap_w + cell_gap + r.step - 1) / r.step, 1LL, r.per_line);
        if (r.gap_start % r.per_line + r.gap_slots > r.per_line) r.gap_start = (head / r.per_line + 1) * r.per_line;
        r.slots = r.gap_start + r.gap_slots + tail;
    }
    r.lines = (r.slots + r.per_line - 1) / r.per_line;
    r.right = margin + std::max(g.label_w, r.slots ? std::min(r.slots, r.per_line) * r.step - cell_gap : 0);
    r.height = r.slots ? label_height + r.lines * (r.cell_h + number_height) + (r.lines - 1) * cell_gap : text_h();
    return r;
}

// The legend's marks and words, each after its sample.
const char* const legend_hotspot = "hotspot";
const char* const legend_far = "hotspot far outside, that way";
const char* const legend_static = "hand-made images, not drawn";
constexpr int legend_sample = 28;  // the room of a mark's sample
constexpr int legend_gap = 24;

long long legend_width() {
    return 3 * legend_sample + text_w(legend_hotspot) + text_w(legend_far) + tag_width() - 12 + text_w(legend_static) +
           2 * legend_gap;
}

struct sheet_size {
    long long width, height;
};

// The size of the whole sheet, or one past the limits as soon as the rows so
// far pass them (later rows only add to it).
sheet_size size_under(const std::vector<cursor_plan>& cursors, const sheet_plan& plan) {
    long long right = margin + legend_width();
    long long rows = header_height;  // the header, then the rows with the gaps between them
    for (std::size_t i = 0; i < cursors.size() && rows <= max_sheet_side; ++i) {
        const row_geometry r = row_geometry_of(cursors[i], plan);
        right = std::max(right, r.right);
        rows += (i > 0 ? row_gap : 0) + r.height;
    }
    return {right + margin, margin + rows + margin};
}

bool within_limits(const sheet_size& s) {
    // The sides are checked first, so the product is formed only from small numbers and cannot
    // overflow.
    return s.width <= max_sheet_side && s.height <= max_sheet_side && s.width * s.height <= max_sheet_pixels;
}

// The first plan that fits every frame: wider lines first, then 1x. Else,
// at 1x, the width at which the most frames of each cursor fit. None when
// not even the first and last frames of each cursor fit.
std::optional<sheet_plan> find_plan(const std::vector<cursor_plan>& cursors) {
    for (const int scale : {sheet_scale, 1})
        for (const long long wrap : wrap_widths)
            if (within_limits(size_under(cursors, {scale, wrap, no_budget}))) return sheet_plan{scale, wrap, no_budget};
    sheet_plan plan{};
    std::size_t most = 0;
    for (const cursor_plan& g : cursors) most = std::max(most, g.frames);
    bool found = false;
    for (const long long wrap : wrap_widths) {
        // a budget of lo frames fits, one of hi (all of them) does not
        std::size_t lo = 2;
        std::size_t hi = most;
        if (lo >= hi || !within_limits(size_under(cursors, {1, wrap, lo}))) continue;
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (within_limits(size_under(cursors, {1, wrap, mid})) ? lo : hi) = mid;
        }
        if (!found || lo > plan.budget) plan = {1, wrap, lo};
        found = true;
    }
    if (!found) return std::nullopt;
    return plan;
}

cell_layout place_cell(const frame_view& frame, const view_box& e, const row_geometry& r, int scale, int x, int y) {
    cell_layout cell{};
    cell.x = x;
    cell.y = y;
    cell.w = static_cast<int>(r.cell_w);
    cell.h = static_cast<int>(r.cell_h);
    // The box's left is -6 or less, so this moves right from the cell's edge: at scale 2, with x
    // 12 and left -6, the hotspot's block starts at 12 + 4 + 12 = 28. Every cell of a cursor uses
    // the same box, which keeps the hotspot in the same place from cell to cell.
    cell.hot_x = x + cell_pad - scale * e.left;
    cell.hot_y = y + cell_pad - scale * e.top;
    cell.placeholder = frame.placeholder;
    cell.hotspot_clamped = frame.sized && frame.clamped;
    // Steps back from the hotspot to the image's corner: 28 with a hot_x of 3 at scale 2 gives 22.
    // A frame of unknown size has no corner to find and takes the hotspot's place.
    cell.image_x = frame.sized ? cell.hot_x - scale * frame.hot_x : cell.hot_x;
    cell.image_y = frame.sized ? cell.hot_y - scale * frame.hot_y : cell.hot_y;
    return cell;
}

// Lays out one cursor's row from top under a plan that fits, so every
// position lies on the sheet.
row_layout layout_row(const cursor_view& view, const cursor_plan& g, const sheet_plan& plan, int top) {
    // The same function and plan that find_plan tested, so the casts to int below cannot cut
    // anything off.
    const row_geometry r = row_geometry_of(g, plan);
    row_layout row{};
    row.top = top;
    row.label_x = margin;
    row.label_y = top;
    row.label = g.label;
    row.shown = r.shown;
    row.height = static_cast<int>(r.height);
    // The remainder is taken before the multiplication: with 10 slots a line and a step of 50,
    // slot 13 is the fourth of the second line, at 12 + 3 * 50 = 162.
    const auto slot_x = [&](long long slot) { return static_cast<int>(margin + slot % r.per_line * r.step); };
    const auto slot_y = [&](long long slot) {
        return static_cast<int>(top + label_height + slot / r.per_line * (r.cell_h + number_height + cell_gap));
    };
    const auto add_cell = [&](std::size_t i, long long slot) {
        row.cells.push_back(place_cell(view.frames[i], g.e, r, plan.scale, slot_x(slot), slot_y(slot)));
        // The index into the cursor's frames, which draw_sheet looks the frame up by; after a gap
        // it no longer equals the slot.
        row.cells.back().frame = i;
    };
    for (std::size_t i = 0; i < r.shown.head; ++i) add_cell(i, static_cast<long long>(i));
    if (r.shown.gap > 0)
        row.gap = {slot_x(r.gap_start), slot_y(r.gap_start), static_cast<int>(r.gap_slots * r.step - cell_gap),
                   static_cast<int>(r.cell_h)};
    // The tail skips the left-out frames in the cursor but only the gap's slots on the sheet: with
    // head 8, gap 30, gap_start 10 and gap_slots 3, frames 38 and 39 go to slots 13 and 14.
    for (std::size_t j = 0; j < r.shown.tail; ++j)
        add_cell(r.shown.head + r.shown.gap + j, r.gap_start + r.gap_slots + static_cast<long long>(j));
    return row;
}

// Adding 127 rounds to the nearest value: 255 over 204 at alpha 128 is 58548 / 255, about 229.6,
// and gives 230. Channels and alpha from 0 to 255 keep the result in that range.
int blend_channel(int over, int under, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

// The frame composed over the checkerboard, each pixel a scale x scale
// block. A block lies inside one checkerboard square, so each image pixel is
// blended once. Sheet and frames are 32-bit memory bitmaps.
void draw_frame(BITMAP* sheet, const cell_layout& cell, BITMAP* image, int scale) {
    // The pixels are written straight through the line pointers, with none of Allegro's clipping,
    // so the whole scaled image must lie on the sheet. One that does not is left undrawn.
    const bool inside = cell.image_x >= 0 && cell.image_y >= 0 && cell.image_x + scale * image->w <= sheet->w &&
                        cell.image_y + scale * image->h <= sheet->h;
    if (!inside || bitmap_color_depth(image) != 32 || !is_memory_bitmap(image) || !is_memory_bitmap(sheet)) return;
    for (int py = 0; py < image->h; ++py) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(image->line[py]);
        const int sy = cell.image_y + scale * py;
        for (int px = 0; px < image->w; ++px) {
            const int p = static_cast<int>(source[px]);
            const int a = geta32(p);
            const int sx = cell.image_x + scale * px;
            // An opaque pixel is taken as it is; blended ones are made opaque too, so the sheet
            // gets no transparency from a frame.
            int c = makeacol32(getr32(p), getg32(p), getb32(p), 255);
            if (a != 255) {
                const int under = checker_at(cell, sx, sy);
                c = makeacol32(blend_channel(getr32(p), getr32(under), a), blend_channel(getg32(p), getg32(under), a),
                               blend_channel(getb32(p), getb32(under), a), 255);
            }
            for (int dy = 0; dy < scale; ++dy) {
                auto* target = reinterpret_cast<std::uint32_t*>(sheet->line[sy + dy]) + sx;
                for (int dx = 0; dx < scale; ++dx) target[dx] = static_cast<std::uint32_t>(c);
            }
        }
    }
}

void outlined_rect(BITMAP* sheet, int x1, int y1, int x2, int y2) {
    // One pixel larger on each side and drawn first, so the fill leaves a black edge that shows
    // the marker on any background.
    rect(sheet, x1 - 1, y1 - 1, x2 + 1, y2 + 1, makeacol32(0, 0, 0, 255));
    rectfill(sheet, x1, y1, x2, y2, hotspot_colour());
}

// Four arms around the hotspot's block, with a gap that leaves the pixel
// itself and its neighbours in view.
void draw_crosshair(BITMAP* sheet, int x, int y, int s) {
    // Gap, arm and outline reach 2 + 6 + 1 = 9 sheet pixels past the block. Even at 1x the cell
    // has hotspot_reach + cell_pad = 10 there, so keep these numbers in step.
    constexpr int gap = 2;
    constexpr int arm = 6;
    // Both ends are inclusive: for a block of 2 at x 28 the right arm covers 32 to 37 and the left
    // one 20 to 25.
    outlined_rect(sheet, x + s + gap, y, x + s + gap + arm - 1, y + s - 1);
    outlined_rect(sheet, x - gap - arm, y, x - gap - 1, y + s - 1);
    outlined_rect(sheet, x, y + s + gap, x + s - 1, y + s + gap + arm - 1);
    outlined_rect(sheet, x, y - gap - arm, x + s - 1, y - gap - 1);
}

// An arrow from the clamped place toward the hotspot far outside.
void draw_arrow(BITMAP* sheet, const cell_layout& cell, const gaf_frame& frame, const frame_view& view, int scale) {
    const int hx = view.hot_x;
    const int hy = view.hot_y;
    // Only the sign of the distance is used, so the arrow takes one of eight directions and does
    // not tell how far away the hotspot is.
    const double dx = frame.x_pos > hx ? 1 : frame.x_pos < hx ? -1 : 0;
    const double dy = frame.y_pos > hy ? 1 : frame.y_pos < hy ? -1 : 0;
    // One of dx and dy must be nonzero, or len is zero and the divisions give no direction; hence
    // the call for clamped hotspots only.
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / len;
    const double uy = dy / len;
    const double cx = cell.hot_x + 0.5 * scale;
    const double cy = cell.hot_y + 0.5 * scale;
    const int tip_x = static_cast<int>(std::lround(cx + 12 * ux));
    const int tip_y = static_cast<int>(std::lround(cy + 12 * uy));
    // The base lies 2 pixels behind the centre with its corners 6 to either side, at right angles
    // to the direction. Pointing right, the tip is at +12, 0 and the corners are at -2, +6 and -2,
    // -6.
    const int b1_x = static_cast<int>(std::lround(cx - 2 * ux - 6 * uy));
    const int b1_y = static_cast<int>(std::lround(cy - 2 * uy + 6 * ux));
    const int b2_x = static_cast<int>(std::lround(cx - 2 * ux + 6 * uy));
    const int b2_y = static_cast<int>(std::lround(cy - 2 * uy - 6 * ux));
    const int black = makeacol32(0, 0, 0, 255);
    triangle(sheet, tip_x, tip_y, b1_x, b1_y, b2_x, b2_y, hotspot_colour());
    line(sheet, tip_x, tip_y, b1_x, b1_y, black);
    line(sheet, b1_x, b1_y, b2_x, b2_y, black);
    line(sheet, b2_x, b2_y, tip_x, tip_y, black);
}

void draw_placeholder(BITMAP* sheet, const cell_layout& cell) {
    const int red = placeholder_colour();
    const int x2 = cell.x + cell.w - 1;
    const int y2 = cell.y + cell.h - 1;
    rectfill(sheet, cell.x, cell.y, x2, y2, makeacol32(70, 16, 16, 255));
    // The second pass moves each line by one pixel, inward for the frame and along the edges for
    // the diagonals, which makes them two pixels thick without leaving the cell.
    for (int t = 0; t < 2; ++t) {
        rect(sheet, cell.x + t, cell.y + t, x2 - t, y2 - t, red);
        line(sheet, cell.x + t, cell.y, x2, y2 - t, red);
        line(sheet, cell.x, cell.y + t, x2 - t, y2, red);
        line(sheet, x2 - t, cell.y, cell.x, y2 - t, red);
        line(sheet, x2, cell.y + t, cell.x + t, y2, red);
    }
}

void draw_cell(BITMAP* sheet, const cell_layout& cell, const gaf_frame& frame, const frame_view& view,
               const frame_images& images, int scale) {
    BITMAP* image = image_of(images, frame.filename);
    if (!image) {
        draw_placeholder(sheet, cell);
    } else {
        rectfill(sheet, cell.x, cell.y, cell.x + cell.w - 1, cell.y + cell.h - 1, makeacol32(58, 62, 72, 255));
        draw_frame(sheet, cell, image, scale);
        if (cell.hotspot_clamped)
            draw_arrow(sheet, cell, frame, view, scale);
        else
            draw_crosshair(sheet, cell.hot_x, cell.hot_y, scale);
    }
    draw_text(sheet, std::to_string(frame.number), cell.x + cell.w / 2, cell.y + cell.h + 2,
              makeacol32(170, 176, 190, 255), true);
}

// The left-out frames: a dashed box saying how many, the first and last
// frame numbers left out under it.
void draw_gap(BITMAP* sheet, const gap_layout& gap, const gaf_gadget& cursor, const frame_selection& shown) {
    const int x2 = gap.x + gap.w - 1;
    const int y2 = gap.y + gap.h - 1;
    rectfill(sheet, gap.x, gap.y, x2, y2, makeacol32(46, 42, 34, 255));
    for (int t = 0; t < 2; ++t) {
        for (int x = gap.x; x <= x2; ++x)
            if ((x - gap.x) / 4 % 2 == 0) {
                putpixel(sheet, x, gap.y + t, gap_colour());
                putpixel(sheet, x, y2 - t, gap_colour());
            }
        for (int y = gap.y; y <= y2; ++y)
            if ((y - gap.y) / 4 % 2 == 0) {
                putpixel(sheet, gap.x + t, y, gap_colour());
                putpixel(sheet, x2 - t, y, gap_colour());
            }
    }
    draw_text(sheet, gap_text(shown.gap), gap.x + gap.w / 2, gap.y + (gap.h - text_h()) / 2, gap_colour(), true);
    const std::string range = std::to_string(cursor.frames[shown.head].number) + "-" +
                              std::to_string(cursor.frames[shown.head + shown.gap - 1].number);
    draw_text(sheet, range, gap.x + gap.w / 2, gap.y + gap.h + 2, gap_colour(), true);
}

// The tag of a static cursor at (x, y); returns its width.
int draw_static_tag(BITMAP* sheet, int x, int y) {
    const int w = text_w(static_tag) + 8;
    rectfill(sheet, x, y - 2, x + w - 1, y + text_h() + 1, makeacol32(60, 64, 76, 255));
    draw_text(sheet, static_tag, x + 4, y, makeacol32(200, 204, 214, 255));
    return w;
}

// The set's name, and what the marks of the cells mean.
void draw_header(BITMAP* sheet, const std::string& set_name) {
    draw_text(sheet, set_name.empty() ? "cursors" : set_name, margin, margin, makeacol32(236, 238, 242, 255));
    const int y = margin + text_h() + 10;
    const int ink = makeacol32(200, 204, 214, 255);
    int x = margin;
    draw_crosshair(sheet, x + 10, y + 7, 2);
    x += legend_sample;
    draw_text(sheet, legend_hotspot, x, y, ink);
    x += text_w(legend_hotspot) + legend_gap;
    cell_layout sample{};
    sample.hot_x = x + 6;
    sample.hot_y = y + 7;
    const gaf_frame far{0, 100, 0, ""};
    const frame_view far_view{};
    draw_arrow(sheet, sample, far, far_view, 2);
    x += legend_sample;
    draw_text(sheet, legend_far, x, y, ink);
    x += text_w(legend_far) + legend_gap;
    x += draw_static_tag(sheet, x, y) + 8;
    draw_text(sheet, legend_static, x, y, ink);
}

// A large sheet is written all over once it is made: on huge pages the
// system sets up its memory in a few steps instead of thousands.
void hint_sheet_memory(BITMAP* bmp) {
    const char* start = reinterpret_cast<const char*>(bmp->line[0]);
    // Takes the lines to lie one after another in a single block, and ends after the last pixel of
    // the last one.
    const char* end = reinterpret_cast<const char*>(bmp->line[bmp->h - 1]) + 4 * static_cast<std::size_t>(bmp->w);
    prefer_huge_pages(start, static_cast<std::size_t>(end - start));
}

// The one notice about frames left out ("" when none are).
std::string elision_notice(const gaf_file& file, const sheet_layout& layout) {
    constexpr int named = 3;
    std::string list;
    int elided = 0;
    for (std::size_t g = 0; g < layout.rows.size(); ++g) {
        const frame_selection& shown = layout.rows[g].shown;
        if (shown.gap == 0) continue;
        if (elided < named)
            list += (elided ? ", " : "") + file.gadgets[g].name + " " + std::to_string(shown.gap) + " of " +
                    std::to_string(file.gadgets[g].frames.size());
        // Counts on past the names listed, so that with five cursors cut the list ends in "and 2
        // more cursors".
        ++elided;
    }
    if (elided == 0) return "";
    if (elided > named) list += ", and " + std::to_string(elided - named) + " more cursors";
    return "frames left out to keep the sheet within " + std::to_string(max_sheet_side) +
           " pixels each way (the first and last of each cursor are shown): " + list;
}

}  // namespace

int sheet_text_width(const std::string& text) { return text_w(text); }

// makeacol32 packs by channel positions Allegro keeps in variables, so these colours are worked
// out at each call and cannot be compile-time constants.
int checker_light() { return makeacol32(204, 204, 204, 255); }
int checker_dark() { return makeacol32(150, 150, 150, 255); }
int hotspot_colour() { return makeacol32(255, 0, 255, 255); }
int gap_colour() { return makeacol32(240, 180, 60, 255); }

int checker_at(const cell_layout& cell, int x, int y) {
    // Counted from the image's corner, so the pattern moves with the image: 9 pixels right is a
    // dark square, 9 right and 9 down a light one. The point must not lie left of or above that
    // corner, where the division would round toward zero and widen the first square.
    const int square = (x - cell.image_x) / checker_size + (y - cell.image_y) / checker_size;
    return square % 2 == 0 ? checker_light() : checker_dark();
}

sheet_layout layout_sheet(const gaf_file& file, const set_view& view) {
    std::vector<cursor_plan> cursors;
    for (std::size_t g = 0; g < file.gadgets.size(); ++g) cursors.push_back(plan_cursor(file.gadgets[g], view.cursors[g]));
    const std::optional<sheet_plan> found = find_plan(cursors);
    if (!found) return {false, 0, 0, 1, {}};
    const sheet_plan& plan = *found;
    sheet_layout layout{true, 0, 0, plan.scale, {}};
    int top = margin + header_height;
    long long right = margin + legend_width();
    for (std::size_t g = 0; g < cursors.size(); ++g) {
        layout.rows.push_back(layout_row(view.cursors[g], cursors[g], plan, top));
        right = std::max(right, row_geometry_of(cursors[g], plan).right);
        top += layout.rows.back().height + row_gap;
    }
    layout.width = static_cast<int>(right) + margin;
    layout.height = (layout.rows.empty() ? top : top - row_gap) + margin;
    return layout;
}

std::vector<frame_selection> sheet_frames(const gaf_file& file, const set_view& view) {
    std::vector<frame_selection> shown;
    // Needs no images, so it can be asked before any are loaded. A set that does not fit has no
    // rows and gives an empty list, not one entry for each cursor.
    for (const row_layout& row : layout_sheet(file, view).rows) shown.push_back(row.shown);
    return shown;
}

bitmap_ptr draw_sheet(const gaf_file& file, const set_view& view, const frame_images& images,
                      const sheet_layout& layout, const std::string& set_name) {
    bitmap_ptr sheet = layout.fits ? new_bitmap(layout.width, layout.height) : nullptr;
    if (!sheet) return sheet;
    hint_sheet_memory(sheet.get());
    clear_to_color(sheet.get(), makeacol32(34, 36, 42, 255));
    draw_header(sheet.get(), set_name);
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const row_layout& row = layout.rows[r];
        const gaf_gadget& cursor = file.gadgets[r];
        if (r > 0)
            hline(sheet.get(), margin, row.top - row_gap / 2, layout.width - margin - 1,
                  makeacol32(70, 74, 84, 255));
        bool complete = true;
        for (const cell_layout& cell : row.cells) {
            draw_cell(sheet.get(), cell, cursor.frames[cell.frame], view.cursors[r].frames[cell.frame], images,
                      layout.scale);
            complete = complete && !cell.placeholder;
        }
        if (row.shown.gap > 0) draw_gap(sheet.get(), row.gap, cursor, row.shown);
        draw_text(sheet.get(), row.label, row.label_x, row.label_y,
                  complete ? makeacol32(236, 238, 242, 255) : placeholder_colour());
        if (is_static(cursor.name)) draw_static_tag(sheet.get(), row.label_x + text_w(row.label) + 12, row.label_y);
    }
    return sheet;
}

sheet_written write_sheet(const gaf_file& file, const set_view& view, const frame_images& images,
                          const std::string& output, const std::string& set_name) {
    const sheet_layout layout = layout_sheet(file, view);
    sheet_written written{};
    if (!layout.fits) {
        written.problem = "the sheet would be too large (more than " + std::to_string(max_sheet_side) +
                          " pixels each way or " + std::to_string(max_sheet_pixels) +
                          " pixels, even at 1x with frames left out)";
        return written;
    }
    written.notice = elision_notice(file, layout);
    const bitmap_ptr sheet = draw_sheet(file, view, images, layout, set_name);
    if (!sheet) {
        written.problem = "cannot create the sheet bitmap";
        return written;
    }
    written.problem = write_png_file(output, sheet.get(), false);
    return written;
}
