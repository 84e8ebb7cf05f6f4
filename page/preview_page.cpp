#include "page/preview_page.h"

#include <allegro.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/cursor_set.h"
#include "formats/png_writer.h"
#include "page/page_encoders.h"
#include "page/preview_page_assets.h"
#include "platform/output_file.h"

namespace {

constexpr long long max_box_pixels = 1LL << 22;   // a larger box is not drawn (no valid run comes near it)
constexpr int small_box_reach = 8;                // the box drawn in its place: 16 x 16
// The pixels of all the pictures a page encodes, at most: the generator's
// largest set (blue of 4096 rows) would reach 183 million were all its
// 24 576 teleport frames different pictures.
constexpr long long max_page_pixels = 1LL << 28;
static_assert(4 * max_box_pixels <= max_bitmap_bytes, "a frame's box must be a bitmap new_bitmap makes");

void append_base64(std::string& out, const std::vector<unsigned char>& data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned v = data[i] << 16;
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8;
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += '=';
    }
}

// The page's embedded images: each padded frame and placeholder encoded once,
// as data URLs.
class image_table {
public:
    // With known, a picture found there is taken from it, not encoded.
    explicit image_table(encoded_pictures* known) : known_(known) {}

    // The index of image padded into a box of w x h at (x, y). Frames with
    // the same pixels share one image (frame_images.h), so each padded
    // picture is encoded once.
    int padded(const BITMAP* image, int w, int h, int x, int y) {
        const auto found = padded_.find({image, w, h, x, y});
        if (found != padded_.end()) return found->second;
        const bitmap_ptr frame = new_bitmap(w, h);
        if (!frame) return fail("cannot create a frame bitmap");
        clear_to_color(frame.get(), makeacol32(0, 0, 0, 0));
        blit(const_cast<BITMAP*>(image), frame.get(), 0, 0, x, y, image->w, image->h);
        const int index = add(frame.get());
        padded_.emplace(std::make_tuple(image, w, h, x, y), index);
        return index;
    }

    // The index of a placeholder of w x h: a red frame crossed out.
    int placeholder(int w, int h) {
        const auto found = placeholders_.find({w, h});
        if (found != placeholders_.end()) return found->second;
        const bitmap_ptr frame = new_bitmap(w, h);
        if (!frame) return fail("cannot create a placeholder bitmap");
        const int red = placeholder_colour();
        clear_to_color(frame.get(), makeacol32(70, 16, 16, 255));
        rect(frame.get(), 0, 0, w - 1, h - 1, red);
        line(frame.get(), 0, 0, w - 1, h - 1, red);
        line(frame.get(), w - 1, 0, 0, h - 1, red);
        const int index = add(frame.get());
        placeholders_.emplace(std::make_pair(w, h), index);
        return index;
    }

    const std::vector<std::string>& urls() const { return urls_; }
    // The first picture that could not be made, "" while all could.
    const std::string& problem() const { return problem_; }
    // The pictures of this table, to be known to the next one.
    encoded_pictures& pictures() { return pictures_; }

private:
    int add(BITMAP* frame) {
        if (!known_) return add_encoded(frame);
        std::string pixels = pixels_of(frame);
        const auto earlier = known_->find(pixels);
        if (earlier != known_->end()) pictures_.insert(known_->extract(earlier));
        const auto found = pictures_.find(pixels);
        if (found != pictures_.end()) {
            urls_.push_back(found->second);
            return static_cast<int>(urls_.size() - 1);
        }
        const int index = add_encoded(frame);
        if (index >= 0) pictures_.emplace(std::move(pixels), urls_.back());
        return index;
    }

    // The size, where the library keeps each colour in a pixel, then the
    // rows: alike for two bitmaps of the same pixels, whatever the layout.
    static std::string pixels_of(const BITMAP* frame) {
        std::string pixels = std::to_string(frame->w) + "x" + std::to_string(frame->h) + " " +
                             std::to_string(_rgb_r_shift_32) + " " + std::to_string(_rgb_g_shift_32) + " " +
                             std::to_string(_rgb_b_shift_32) + " " + std::to_string(_rgb_a_shift_32) + ":";
        const std::size_t row = 4 * static_cast<std::size_t>(frame->w);
        pixels.reserve(pixels.size() + row * frame->h);
        for (int y = 0; y < frame->h; ++y) pixels.append(reinterpret_cast<const char*>(frame->line[y]), row);
        return pixels;
    }

    int add_encoded(BITMAP* frame) {
        const png_encoded png = encode_png(frame, true);
        if (png.bytes.empty()) return fail(png.problem.empty() ? "cannot encode a frame" : png.problem);
        std::string url = "data:image/png;base64,";
        url.reserve(url.size() + (png.bytes.size() + 2) / 3 * 4);
        append_base64(url, png.bytes);
        urls_.push_back(std::move(url));
        return static_cast<int>(urls_.size() - 1);
    }

    int fail(const std::string& problem) {
        if (problem_.empty()) problem_ = problem;
        return -1;
    }

    std::string problem_;
    encoded_pictures* known_;
    encoded_pictures pictures_;
    std::vector<std::string> urls_;
    std::map<std::tuple<const BITMAP*, int, int, int, int>, int> padded_;
    std::map<std::pair<int, int>, int> placeholders_;
};

void append_field(std::string& out, const char* key, long long value) {
    out += '"';
    out += key;
    out += "\":";
    out += std::to_string(value);
    out += ',';
}

void append_field(std::string& out, const char* key, std::string_view value) {
    out += '"';
    out += key;
    out += "\":";
    append_json_text(out, value);
    out += ',';
}

void append_frame(std::string& out, const gaf_frame& frame, const frame_view& view, const frame_images& images,
                  int index) {
    out += '{';
    append_field(out, "number", frame.number);
    append_field(out, "x", frame.x_pos);
    append_field(out, "y", frame.y_pos);
    append_field(out, "file", frame.filename);
    if (!view.placeholder) {
        append_field(out, "w", view.size.w);
        append_field(out, "h", view.size.h);
        append_field(out, "clamped", view.clamped);
    } else {
        const auto problem = images.problems.find(frame.filename);
        append_field(out, "problem", problem == images.problems.end() ? "not loaded" : problem->second);
    }
    append_field(out, "image", index);
    out.back() = '}';
}

// The box a cursor's frames are padded to: its image box, or a small one
// when that is too large to draw.
struct page_view_box {
    view_box box;
    bool too_large = false;
};
page_view_box page_box(const cursor_view& view) {
    const view_box& b = view.image_box;
    if (static_cast<long long>(b.width()) * b.height() <= max_box_pixels) return {b, false};
    return {{-small_box_reach, -small_box_reach, small_box_reach, small_box_reach}, true};
}

// The pixels of every distinct picture the page encodes: each padded frame
// and each size of placeholder once, as image_table makes them.
long long encoded_pixels(const gaf_file& file, const set_view& view, const frame_images& images) {
    std::set<std::tuple<const BITMAP*, int, int, int, int>> padded;
    std::set<std::pair<int, int>> placeholders;
    long long pixels = 0;
    for (std::size_t g = 0; g < file.gadgets.size(); ++g) {
        const page_view_box shown_box = page_box(view.cursors[g]);
        const view_box& b = shown_box.box;
        const bool too_large = shown_box.too_large;
        const long long box_pixels = static_cast<long long>(b.width()) * b.height();
        for (std::size_t i = 0; i < file.gadgets[g].frames.size(); ++i) {
            const frame_view& shown = view.cursors[g].frames[i];
            const BITMAP* image = too_large ? nullptr : image_of(images, file.gadgets[g].frames[i].filename);
            const bool added = image ? padded.insert({image, b.width(), b.height(), -b.left - shown.hot_x,
                                                      -b.top - shown.hot_y}).second
                                     : placeholders.insert({b.width(), b.height()}).second;
            if (added) pixels += box_pixels;
        }
    }
    return pixels;
}

// Whether the set has a static cursor of this name: its frames are images
// made by hand, not frames the generator draws.
bool is_static_cursor(const std::string& name) {
    for (const set_cursor& entry : cursor_set())
        if (entry.rule == drawing_rule::none && entry.name == name) return true;
    return false;
}

// The names of the sources an animated cursor of this name is drawn from.
void append_sources_of(std::string& out, const std::string& name) {
    out += "\"sources\":[";
    for (const set_cursor& entry : cursor_set())
        if (entry.name == name)
            for (const source_id id : entry.sources) {
                append_json_text(out, source_names[id]);
                out += ',';
            }
    if (out.back() == ',') out.pop_back();
    out += "],";
}

// The source sprites beside the cursors: each with its picture (a data URL
// of its own, apart from the set's pictures: the sources are the folder's
// as they are now, not the set's) or why there is none.
struct sprites_made {
    std::string text;
    std::string problem;
};
sprites_made sprites_text(const std::vector<source_sprite>& sprites) {
    image_table table(nullptr);
    std::string out = "[";
    for (const source_sprite& sprite : sprites) {
        out += '{';
        append_field(out, "name", sprite.name);
        append_field(out, "file", sprite.file);
        if (sprite.image) {
            const BITMAP* image = sprite.image.get();
            append_field(out, "w", image->w);
            append_field(out, "h", image->h);
            const int index = table.padded(image, image->w, image->h, 0, 0);
            if (index < 0) return {"", table.problem()};
            append_field(out, "url", std::string_view(table.urls()[index]));
        } else {
            append_field(out, "problem", sprite.problem);
        }
        out.back() = '}';
        out += ',';
    }
    if (out.back() == ',') out.pop_back();
    return {out + "]", ""};
}

// Every frame is padded to the cursor's box. The strip shows the frames the
// view shows; stepping reaches the rest.
void append_cursor(std::string& out, const gaf_gadget& cursor, const cursor_view& view, const frame_images& images,
                   image_table& table) {
    const page_view_box shown_box = page_box(view);
    const view_box& b = shown_box.box;
    const bool too_large = shown_box.too_large;
    out += '{';
    append_field(out, "number", cursor.number);
    append_field(out, "name", cursor.name);
    append_field(out, "w", b.width());
    append_field(out, "h", b.height());
    append_field(out, "hot_x", -b.left);
    append_field(out, "hot_y", -b.top);
    append_field(out, "head", static_cast<long long>(view.shown.head));
    append_field(out, "tail", static_cast<long long>(view.shown.tail));
    append_field(out, "too_large", too_large);
    append_field(out, "static", is_static_cursor(cursor.name));
    append_sources_of(out, cursor.name);
    out += "\"frames\":[";
    for (std::size_t i = 0; i < cursor.frames.size(); ++i) {
        const gaf_frame& frame = cursor.frames[i];
        const frame_view& shown = view.frames[i];
        const BITMAP* image = too_large ? nullptr : image_of(images, frame.filename);
        const int index = image ? table.padded(image, b.width(), b.height(), -b.left - shown.hot_x, -b.top - shown.hot_y)
                                : table.placeholder(b.width(), b.height());
        append_frame(out, frame, shown, images, index);
        out += ',';
    }
    if (!cursor.frames.empty()) out.pop_back();
    out += "]}";
}

}  // namespace

void append_json_text(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c >= 0x7f) {
            // Markup characters never reach the page as they are. (The
            // reader lets no byte past ASCII into a name.)
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

page_set page_set_of(const gaf_file& file, const set_view& view, const frame_images& images,
                     encoded_pictures* known, const std::vector<source_sprite>* sprites) {
    page_set set;
    if (encoded_pixels(file, view, images) > max_page_pixels) {
        set.problem = "the page would be too large (more than " + std::to_string(max_page_pixels) + " pixels of frames)";
        return set;
    }
    image_table table(known);
    // The page's data names its cursors "gadgets", as the description does.
    set.gadgets = "[";
    for (std::size_t g = 0; g < file.gadgets.size(); ++g) {
        append_cursor(set.gadgets, file.gadgets[g], view.cursors[g], images, table);
        set.gadgets += ',';
        if (!table.problem().empty()) return {"", {}, table.problem()};
    }
    if (!file.gadgets.empty()) set.gadgets.pop_back();
    set.gadgets += ']';
    if (sprites) {
        sprites_made made = sprites_text(*sprites);
        if (!made.problem.empty()) return {"", {}, made.problem};
        set.sources = std::move(made.text);
    }
    set.images = table.urls();
    if (known) *known = std::move(table.pictures());
    return set;
}

std::string page_data_text(const std::string& gadgets, const std::vector<std::string>& images,
                           std::string_view live, const std::string& name, const std::string& sources) {
    std::size_t size = gadgets.size() + live.size() + name.size() * 6 + sources.size() + 64;
    for (const std::string& url : images) size += url.size() + 3;
    std::string out;
    out.reserve(size);
    out += "{\"name\":";
    append_json_text(out, name);
    out += ",\"sources\":";
    out += sources;
    out += ",\"gadgets\":";
    out += gadgets;
    out += ",\"images\":[";
    for (const std::string& url : images) {
        out += '"';
        out += url;
        out += "\",";
    }
    if (!images.empty()) out.pop_back();
    out += ']';
    if (!live.empty()) {
        out += ",\"live\":";
        out += live;
    }
    out += '}';
    return out;
}

namespace {

// Replaces the place /*@name@*/ of page, found at or after from, with text;
// from moves past the text, which is never searched.
bool fill(std::string& page, std::size_t& from, std::string_view name, std::string_view text) {
    const std::string place = "/*@" + std::string(name) + "@*/";
    const std::size_t at = page.find(place, from);
    if (at == std::string::npos) return false;
    page.replace(at, place.size(), text);
    from = at + text.size();
    return true;
}

}  // namespace

filled_text filled_page(std::string_view html, const page_places& places) {
    std::string page(html);
    const std::string policy = places.policy.empty() ? "" : "; " + std::string(places.policy);
    std::size_t from = 0;
    // In the template's order.
    for (const auto& [name, text] : {std::pair<std::string_view, std::string_view>{"policy", policy},
                                     {"style", places.style}, {"data", places.data}, {"encoders", places.encoders},
                                     {"script", places.script}})
        if (!fill(page, from, name, text)) return {"", "the page's template lacks its place " + std::string(name)};
    return {std::move(page), ""};
}

std::string write_preview_page(const gaf_file& file, const set_view& view, const frame_images& images,
                               const std::string& output, const std::string& set_name,
                               const std::vector<source_sprite>* sprites) {
    const page_set set = page_set_of(file, view, images, nullptr, sprites);
    if (!set.problem.empty()) return set.problem;
    const std::string data = page_data_text(set.gadgets, set.images, {}, set_name, set.sources);
    const std::string encoders = page_encoders_js();
    const page_places places{preview_page_css(), preview_page_js(), data, "", encoders};
    const filled_text page = filled_page(preview_page_html(), places);
    return page.problem.empty() ? write_output_file(output, page.text.data(), page.text.size()) : page.problem;
}
