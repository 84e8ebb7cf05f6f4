#pragma once

// Start and end angle of a frame's ring, in the library's 256-unit turn.
struct ring_angles {
    int a1;
    int a2;
};

// Defend: the ring grows from the top down to a 2-unit gap at the bottom
// (frame 7), then opens at the top down to a 2-unit stub (frame 14).
ring_angles defend_angles(int i);
// Protect: a quarter ring turning clockwise by 31 or 32 units a frame.
ring_angles protect_angles(int i);
