#include "contact_sheet.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "png_writer.h"
#include "read_file.h"
#include "tga_check.h"

namespace {

constexpr int hotspot_reach = 6;    // image pixels the marker needs around the hotspot
constexpr int hotspot_limit = 64;   // how far outside its image a hotspot is still drawn in place
constexpr int checker_size = 8;     // sheet pixels per checkerboard square
constexpr int cell_pad = 4;
constexpr int cell_gap = 8;
constexpr int number_height = 12;   // the frame number under a cell
constexpr int label_height = 16;
constexpr int row_gap = 18;
constexpr int margin = 12;
constexpr int wrap_width = 1240;    // cells wrap to a new line past this width
constexpr int max_side = 32767;
constexpr long long max_pixels = 1LL << 26;
constexpr long long max_description_bytes = 64LL << 20;

// Image pixels around the hotspot that every cell of a gadget shows;
// right and bottom are exclusive.
struct extent {
    int left, top, right, bottom;
};

const BITMAP* image_of(const frame_images& images, const std::string& name) {
    const auto found = images.loaded.find(name);
    return found == images.loaded.end() ? nullptr : found->second.get();
}

// The hotspot as drawn: clamped to hotspot_limit pixels around the image.
void shown_hotspot(const gaf_frame& frame, const BITMAP* image, int& x, int& y) {
    x = std::clamp(frame.x_pos, -hotspot_limit, image->w - 1 + hotspot_limit);
    y = std::clamp(frame.y_pos, -hotspot_limit, image->h - 1 + hotspot_limit);
}

extent gadget_extent(const gaf_gadget& gadget, const frame_images& images) {
    extent e{-hotspot_reach, -hotspot_reach, hotspot_reach + 1, hotspot_reach + 1};
    bool any_image = false;
    for (const gaf_frame& frame : gadget.frames) {
        const BITMAP* image = image_of(images, frame.filename);
        if (!image) continue;
        int hx = 0;
        int hy = 0;
        shown_hotspot(frame, image, hx, hy);
        e = {std::min(e.left, -hx), std::min(e.top, -hy), std::max(e.right, image->w - hx),
             std::max(e.bottom, image->h - hy)};
        any_image = true;
    }
    if (!any_image) e = {std::min(e.left, -8), std::min(e.top, -8), std::max(e.right, 8), std::max(e.bottom, 8)};
    return e;
}

std::string row_label(const gaf_gadget& gadget) {
    const std::size_t n = gadget.frames.size();
    return std::to_string(gadget.number) + "  " + gadget.name + "  " + std::to_string(n) +
           (n == 1 ? " frame" : " frames");
}

cell_layout place_cell(const gaf_frame& frame, const frame_images& images, const extent& e, int x, int y) {
    cell_layout cell{};
    cell.x = x;
    cell.y = y;
    cell.w = sheet_scale * (e.right - e.left) + 2 * cell_pad;
    cell.h = sheet_scale * (e.bottom - e.top) + 2 * cell_pad;
    cell.hot_x = x + cell_pad - sheet_scale * e.left;
    cell.hot_y = y + cell_pad - sheet_scale * e.top;
    const BITMAP* image = image_of(images, frame.filename);
    cell.placeholder = !image;
    if (!image) {
        cell.image_x = cell.hot_x;
        cell.image_y = cell.hot_y;
        return cell;
    }
    int hx = 0;
    int hy = 0;
    shown_hotspot(frame, image, hx, hy);
    cell.hotspot_clamped = hx != frame.x_pos || hy != frame.y_pos;
    cell.image_x = cell.hot_x - sheet_scale * hx;
    cell.image_y = cell.hot_y - sheet_scale * hy;
    return cell;
}

// Lays out one gadget's row from top; returns the row's right edge.
int layout_row(const gaf_gadget& gadget, const frame_images& images, int top, row_layout& row) {
    row.top = top;
    row.label_x = margin;
    row.label_y = top;
    row.label = row_label(gadget);
    int right = margin + text_length(font, row.label.c_str());
    const extent e = gadget_extent(gadget, images);
    int x = margin;
    int y = top + label_height;
    int bottom = top + text_height(font);
    const int cell_w = sheet_scale * (e.right - e.left) + 2 * cell_pad;
    const int cell_h = sheet_scale * (e.bottom - e.top) + 2 * cell_pad;
    for (const gaf_frame& frame : gadget.frames) {
        if (x > margin && x + cell_w > margin + wrap_width) {
            x = margin;
            y += cell_h + number_height + cell_gap;
        }
        row.cells.push_back(place_cell(frame, images, e, x, y));
        right = std::max(right, x + cell_w);
        bottom = y + cell_h + number_height;
        x += cell_w + cell_gap;
    }
    row.height = bottom - top;
    return right;
}

int blend_channel(int over, int under, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

// The frame composed over the checkerboard, each pixel a scale x scale block.
void draw_frame(BITMAP* sheet, const cell_layout& cell, const BITMAP* image) {
    for (int py = 0; py < image->h; ++py)
        for (int px = 0; px < image->w; ++px) {
            const int p = getpixel(const_cast<BITMAP*>(image), px, py);
            const int a = geta32(p);
            for (int dy = 0; dy < sheet_scale; ++dy)
                for (int dx = 0; dx < sheet_scale; ++dx) {
                    const int sx = cell.image_x + sheet_scale * px + dx;
                    const int sy = cell.image_y + sheet_scale * py + dy;
                    const int c = checker_at(cell, sx, sy);
                    putpixel(sheet, sx, sy,
                             makeacol32(blend_channel(getr32(p), getr32(c), a),
                                        blend_channel(getg32(p), getg32(c), a),
                                        blend_channel(getb32(p), getb32(c), a), 255));
                }
        }
}

void outlined_rect(BITMAP* sheet, int x1, int y1, int x2, int y2) {
    rect(sheet, x1 - 1, y1 - 1, x2 + 1, y2 + 1, makeacol32(0, 0, 0, 255));
    rectfill(sheet, x1, y1, x2, y2, hotspot_colour());
}

// Four arms around the hotspot's block, with a gap that leaves the pixel
// itself and its neighbours in view.
void draw_crosshair(BITMAP* sheet, int x, int y) {
    constexpr int s = sheet_scale;
    constexpr int gap = 2;
    constexpr int arm = 6;
    outlined_rect(sheet, x + s + gap, y, x + s + gap + arm - 1, y + s - 1);
    outlined_rect(sheet, x - gap - arm, y, x - gap - 1, y + s - 1);
    outlined_rect(sheet, x, y + s + gap, x + s - 1, y + s + gap + arm - 1);
    outlined_rect(sheet, x, y - gap - arm, x + s - 1, y - gap - 1);
}

// An arrow from the clamped place toward the hotspot far outside.
void draw_arrow(BITMAP* sheet, const cell_layout& cell, const gaf_frame& frame, const BITMAP* image) {
    int hx = 0;
    int hy = 0;
    shown_hotspot(frame, image, hx, hy);
    const double dx = frame.x_pos > hx ? 1 : frame.x_pos < hx ? -1 : 0;
    const double dy = frame.y_pos > hy ? 1 : frame.y_pos < hy ? -1 : 0;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / len;
    const double uy = dy / len;
    const double cx = cell.hot_x + 0.5 * sheet_scale;
    const double cy = cell.hot_y + 0.5 * sheet_scale;
    const int tip_x = static_cast<int>(std::lround(cx + 12 * ux));
    const int tip_y = static_cast<int>(std::lround(cy + 12 * uy));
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
    for (int t = 0; t < 2; ++t) {
        rect(sheet, cell.x + t, cell.y + t, x2 - t, y2 - t, red);
        line(sheet, cell.x + t, cell.y, x2, y2 - t, red);
        line(sheet, cell.x, cell.y + t, x2 - t, y2, red);
        line(sheet, x2 - t, cell.y, cell.x, y2 - t, red);
        line(sheet, x2, cell.y + t, cell.x + t, y2, red);
    }
}

void draw_cell(BITMAP* sheet, const cell_layout& cell, const gaf_frame& frame, const frame_images& images) {
    const BITMAP* image = image_of(images, frame.filename);
    if (!image) {
        draw_placeholder(sheet, cell);
    } else {
        rectfill(sheet, cell.x, cell.y, cell.x + cell.w - 1, cell.y + cell.h - 1, makeacol32(58, 62, 72, 255));
        draw_frame(sheet, cell, image);
        if (cell.hotspot_clamped)
            draw_arrow(sheet, cell, frame, image);
        else
            draw_crosshair(sheet, cell.hot_x, cell.hot_y);
    }
    textout_centre_ex(sheet, font, std::to_string(frame.number).c_str(), cell.x + cell.w / 2,
                      cell.y + cell.h + 2, makeacol32(150, 156, 170, 255), -1);
}

std::string read_description_text(const std::string& path, std::string& text) {
    std::vector<unsigned char> data;
    const std::string problem =
        read_regular_file(path, max_description_bytes, "larger than 64 MiB, not a cursor description", data);
    text.assign(data.begin(), data.end());
    return problem;
}

}  // namespace

void bitmap_deleter::operator()(BITMAP* bmp) const { destroy_bitmap(bmp); }

int checker_light() { return makeacol32(204, 204, 204, 255); }
int checker_dark() { return makeacol32(150, 150, 150, 255); }
int hotspot_colour() { return makeacol32(255, 0, 255, 255); }
int placeholder_colour() { return makeacol32(235, 40, 40, 255); }

int checker_at(const cell_layout& cell, int x, int y) {
    const int square = (x - cell.image_x) / checker_size + (y - cell.image_y) / checker_size;
    return square % 2 == 0 ? checker_light() : checker_dark();
}

std::string path_in(const std::string& dir, const std::string& name) {
    if (dir == "." || dir.empty()) return name;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d == "/" ? d + name : d + "/" + name;
}

frame_images load_frame_images(const std::string& dir, const gaf_file& file, std::ostream& err) {
    frame_images images;
    for (const gaf_gadget& gadget : file.gadgets)
        for (const gaf_frame& frame : gadget.frames) {
            const std::string& name = frame.filename;
            if (images.loaded.count(name) || images.problems.count(name)) continue;
            std::string problem;
            const std::string path = path_in(dir, name);
            bitmap_ptr image(load_checked_tga(path, problem));
            if (image) {
                images.loaded.emplace(name, std::move(image));
            } else {
                images.problems.emplace(name, problem);
                err << "cursors-sheet: " << path << ": " << problem << std::endl;
            }
        }
    return images;
}

sheet_layout layout_sheet(const gaf_file& file, const frame_images& images) {
    sheet_layout layout{0, 0, {}};
    int top = margin;
    int right = margin;
    for (const gaf_gadget& gadget : file.gadgets) {
        row_layout row{};
        right = std::max(right, layout_row(gadget, images, top, row));
        top += row.height + row_gap;
        layout.rows.push_back(std::move(row));
        if (top > max_side) break;
    }
    layout.width = right + margin;
    layout.height = (layout.rows.empty() ? top : top - row_gap) + margin;
    return layout;
}

bitmap_ptr draw_sheet(const gaf_file& file, const frame_images& images, const sheet_layout& layout) {
    bitmap_ptr sheet(create_bitmap_ex(32, layout.width, layout.height));
    if (!sheet) return sheet;
    clear_to_color(sheet.get(), makeacol32(34, 36, 42, 255));
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const row_layout& row = layout.rows[r];
        const gaf_gadget& gadget = file.gadgets[r];
        if (r > 0)
            hline(sheet.get(), margin, row.top - row_gap / 2, layout.width - margin - 1,
                  makeacol32(70, 74, 84, 255));
        bool complete = true;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            draw_cell(sheet.get(), row.cells[i], gadget.frames[i], images);
            complete = complete && !row.cells[i].placeholder;
        }
        textout_ex(sheet.get(), font, row.label.c_str(), row.label_x, row.label_y,
                   complete ? makeacol32(236, 238, 242, 255) : placeholder_colour(), -1);
    }
    return sheet;
}

bool read_description(const std::string& dir, gaf_file& file, std::ostream& err) {
    const std::string description = path_in(dir, "cursors.gaf.txt");
    std::string text;
    const std::string problem = read_description_text(description, text);
    if (!problem.empty()) {
        err << "cursors-sheet: " << description << ": " << problem << std::endl;
        return false;
    }
    gaf_error error;
    if (!read_gaf(text, file, error)) {
        err << "cursors.gaf.txt:" << error.line << ": " << error.message << std::endl;
        return false;
    }
    return true;
}

bool write_sheet(const gaf_file& file, const frame_images& images, const std::string& output, std::ostream& err) {
    const sheet_layout layout = layout_sheet(file, images);
    if (layout.width > max_side || layout.height > max_side ||
        static_cast<long long>(layout.width) * layout.height > max_pixels) {
        err << "cursors-sheet: " << output << ": the sheet would be too large (more than " << max_side
            << " pixels each way or " << max_pixels << " pixels)" << std::endl;
        return false;
    }
    const bitmap_ptr sheet = draw_sheet(file, images, layout);
    if (!sheet) {
        err << "cursors-sheet: " << output << ": cannot create the sheet bitmap" << std::endl;
        return false;
    }
    std::string write_problem;
    if (!write_png_file(output, sheet.get(), false, write_problem)) {
        err << "cursors-sheet: " << output << ": " << write_problem << std::endl;
        return false;
    }
    return true;
}

int make_sheet(const std::string& dir, const std::string& output, std::ostream& err) {
    gaf_file file;
    if (!read_description(dir, file, err)) return 1;
    const frame_images images = load_frame_images(dir, file, err);
    if (!write_sheet(file, images, output, err)) return 1;
    return images.problems.empty() ? 0 : 2;
}
