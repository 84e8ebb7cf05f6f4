#pragma once
#include <string_view>

// The preview page's own files, embedded into the program at build time
// (cmake/embed_text.cmake writes their definitions).
std::string_view preview_page_html();
std::string_view preview_page_css();
std::string_view preview_page_js();
// The live page's own style and script (live_server.h).
std::string_view live_page_css();
std::string_view live_page_js();
