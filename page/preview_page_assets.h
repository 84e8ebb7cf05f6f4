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
// The encoders' scripts and licences (page_encoders.h).
std::string_view pako_js();
std::string_view pako_licence();
std::string_view upng_js();
std::string_view upng_licence();
std::string_view gifenc_js();
std::string_view gifenc_licence();
