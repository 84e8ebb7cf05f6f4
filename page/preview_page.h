#pragma once
#include <ostream>
#include <string>

#include "sheet/contact_sheet.h"
#include "formats/description.h"

// The preview page: one self-contained HTML file (its HTML, style and script
// from preview_page.html, .css and .js, embedded at build time) that plays
// every cursor of a set, lets the real pointer try each one, and shows each
// frame's numbers. Every frame is embedded as PNG data, padded to its
// gadget's box (the union of the gadget's frames placed by their hotspots,
// stretched to hold the hotspot), so one encoding serves the animation, the
// strip and the pointer. Identical padded frames are encoded once.

// The whole text of the page. Returns "" and sets problem when a frame
// cannot be encoded.
std::string preview_page(const gaf_file& file, const frame_images& images, std::string& problem);

// Writes the page to output through a temporary file beside it, so that a
// failed write leaves an earlier page as it was. On failure writes one line
// to err and returns false.
bool write_preview_page(const gaf_file& file, const frame_images& images, const std::string& output,
                        std::ostream& err);
