#pragma once
#include <string>

struct BITMAP;

// A source image as found: the file it was read from (or, for a problem
// with no single file, the stem), and either the image or what is wrong.
struct source_image {
    BITMAP* image = nullptr;
    std::string file;
    std::string problem;
};

// Reads the source stem + ".tga", or where that does not exist stem +
// ".png"; both present is a problem, and so is neither (named as the .tga,
// with a hint when the folder holds the name in another case).
source_image load_source_image(const std::string& stem);
