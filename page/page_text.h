#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The text of the preview page that the live page (live_server.h) shares,
// apart from the images (preview_page.h).

// The page's data: {"name":...,"sources":[...],"gadgets":[...],"images":[...]},
// name the set folder's, sources its source sprites (preview_page.h), and
// "live" with the JSON text given (the live page's own part) unless it is
// empty.
std::string page_data_text(const std::string& gadgets, const std::vector<std::string>& images,
                           std::string_view live = {}, const std::string& name = "",
                           const std::string& sources = "[]");

// What fills the named places of the page's template (preview_page.html),
// each written /*@NAME@*/ where it stands.
struct page_places {
    std::string_view style;
    std::string_view script;
    std::string_view data;
    std::string_view policy;  // sources the page may reach beyond its own: "" for none
    std::string_view encoders;  // the encoders' script (page_encoders.h), a script element of its own
};

// The template html with its places filled; "" and a problem when one is
// missing.
std::string filled_page(std::string_view html, const page_places& places, std::string& problem);

// Appends s as a JSON string that is safe inside a script element.
void append_json_text(std::string& out, std::string_view s);

// The data URLs of padded pictures by their pixels, from one set of the page
// to the next (page_set_of in preview_page.h): a picture already encoded is
// not encoded again. It holds the pictures of the last set made with it.
using encoded_pictures = std::unordered_map<std::string, std::string>;
