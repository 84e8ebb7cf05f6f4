#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/description.h"

// The bytes of frame files by name, files alike sharing one buffer.
using frame_file_bytes = std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>>;

// A set as a run has just committed it, handed on as one value: its
// description as data and the bytes of every frame file of the animated
// cursors, as they are on disk. The live page and the line of what changed
// take it as it is; neither reads back or parses what the run wrote.
struct committed_set {
    gaf_file description;
    frame_file_bytes frames;
};
