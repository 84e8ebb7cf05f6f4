#pragma once
// --depfile FILE: what a run read, for a build tool (make, ninja, CMake's
// DEPFILE) to know when to run it again, in the form compilers write with
// -MD -MP.
#include <string>
#include <vector>

#include "command_line/report.h"

// "FOLDER/cursors.gaf.txt: FOLDER/images/carre.tga ... FOLDER/cursorgrn0.tga"
// and an empty rule for each prerequisite (so that a source saved under its
// other extension does not stop make), the names as the build sees them from
// where the program was started: folder (as given; "" for the working one)
// before each. sources are the files read; the static cursors' images are
// those present in the working folder. Spaces, # and $ are escaped.
std::string depfile_text(const std::string& folder, const std::vector<std::string>& sources);

// Writes the text to path (full), through a temporary file, unless it holds
// it already; the problem names the file as given.
file_problem write_depfile(const std::string& given, const std::string& path, const std::string& folder,
                           const std::vector<std::string>& sources);

// path made full from the working folder (as it is when that cannot be told).
std::string absolute_path(const std::string& path);
