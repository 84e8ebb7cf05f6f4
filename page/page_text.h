#pragma once
#include <string>
#include <string_view>
#include <vector>

// The text of the preview page that the live page (live_server.h) shares,
// apart from the images (preview_page.h).

// The page's data: {"gadgets":[...],"images":[...]}.
std::string page_data_text(const std::string& gadgets, const std::vector<std::string>& images);

// The page template html with its style, script and data filled in; "" and
// a problem when a marker is missing.
std::string filled_page(std::string html, std::string_view style, std::string_view script, std::string_view data,
                        std::string& problem);

// Appends s as a JSON string that is safe inside a script element.
void append_json_text(std::string& out, std::string_view s);
