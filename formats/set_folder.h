#pragma once
// Where a set's files lie, for the programs that take a set's folder: the
// mistake of giving its images/ folder instead, and the folder to give.
#include <string>
#include <vector>

// The source files (NAME.tga, NAME.png) that folder holds when it is itself
// a set's images/ folder: its name is images and it holds at least one of
// the 22 sources. None otherwise.
std::vector<std::string> sources_held_in(const std::string& folder);

// The folder above `given`, as a user would type it: "images" gives ".",
// "my-set/images" "my-set", "" (the working folder) "..".
std::string folder_above(const std::string& given);

// The problem of a folder that is itself a set's images/ folder, holding
// `held`: what it is, and the command to type instead ("cursors ..",
// quoted for the platform's shell).
std::string images_folder_given(const std::string& program, const std::string& given,
                                const std::vector<std::string>& held);
