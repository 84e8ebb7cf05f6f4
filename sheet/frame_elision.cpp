/*
 * Cuts the middle out of a frame run too long to show, and tests single frames against that cut.
 */
#include "sheet/frame_elision.h"

#include <algorithm>

frame_selection select_frames(std::size_t count, std::size_t budget) {
    if (count <= std::max<std::size_t>(budget, 2)) return {count, 0, 0};
    const std::size_t shown = std::max<std::size_t>(budget, 2);
    // Ten frames with a budget of five give head 3, gap 5, tail 2.
    const std::size_t head = (shown + 1) / 2;
    const std::size_t tail = shown - head;
    return {head, count - shown, tail};
}

bool frame_shown(const frame_selection& selection, std::size_t i) {
    return i < selection.head || i - selection.head >= selection.gap;
}
