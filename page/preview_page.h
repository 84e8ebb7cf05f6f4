#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "formats/description.h"
#include "page/page_text.h"
#include "page/source_sprites.h"
#include "sheet/frame_images.h"
#include "sheet/set_view.h"

// The preview page: one self-contained HTML file (its HTML, style and script
// from preview_page.html, .css and .js, embedded at build time) that plays
// every cursor of a set, lets the real pointer try each one, and shows each
// frame's numbers. Every frame is embedded as PNG data, padded to its
// cursor's box (set_view.h), so one encoding serves the animation, the strip
// and the pointer. Identical padded frames are encoded once.

// Writes the page of the set as the view shows it to output through a
// temporary file beside it, so that a failed write leaves an earlier page as
// it was. Returns "" or the problem.
// set_name is the set folder's name, for the page's title; sprites the
// source sprites shown beside the cursors.
std::string write_preview_page(const gaf_file& file, const set_view& view, const frame_images& images,
                               const std::string& output, const std::string& set_name = "",
                               const std::vector<source_sprite>* sprites = nullptr);

// The parts of the page that the live page (live_server.h) shares.

// The set as the page shows it: its cursors as the page's data, a JSON array
// whose frames name their image by its index in images, a data URL each.
struct page_set {
    std::string gadgets;
    std::vector<std::string> images;
    std::string problem;  // why it could not be made
    std::string sources = "[]";  // the source sprites, with sprites given
};

// With known (page_text.h), a picture known is not encoded again; with
// sprites, the source sprites are among the pictures.
page_set page_set_of(const gaf_file& file, const set_view& view, const frame_images& images,
                     encoded_pictures* known = nullptr, const std::vector<source_sprite>* sprites = nullptr);
