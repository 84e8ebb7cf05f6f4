#pragma once
#include <cstddef>

// Which frames of a cursor are shown when only some of them fit: the first
// head frames and the last tail frames, with the gap frames between them left
// out (frames head to head + gap - 1). When all fit, gap and tail are 0.
struct frame_selection {
    std::size_t head;
    std::size_t gap;
    std::size_t tail;
};

// The selection of a cursor of count frames of which at most budget are
// shown: all of them when they fit, else about half from each end, and never
// fewer than the first and the last.
frame_selection select_frames(std::size_t count, std::size_t budget);

// Whether frame i is one of those shown.
bool frame_shown(const frame_selection& selection, std::size_t i);
