#pragma once
#include <string>

// The script of the encoders the page saves a cursor with: pako and UPNG.js
// (APNG, as window.UPNG) and gifenc (GIF, as window.gifenc), each after its
// licence, embedded at build time from the npm packages page/encoders locks.
std::string page_encoders_js();

