#pragma once

// The most pixels an image may have each way, whatever its format: a source
// sprite, a generated frame or a hand-made image of a static cursor.
constexpr int max_image_side = 4096;
