#pragma once
// The file a user likely meant for a missing source.
#include <string>
#include <vector>

// Of the names of images/ (sorted), the image (.tga or .png) most likely
// meant for the source `source`, "" when none is near: the name with other
// separators (move-arrow.tga), with what an editor adds to a copy (yellow
// copy.tga, red_new.png, carre (1).tga, hourglass-1.tga), or a letter or two
// off (yelow.tga, bleu.tga). Another source's own file is never taken for
// it, and only the closest is named (the first by name of those as close).
std::string likely_meant(const std::string& source, const std::vector<std::string>& names);
