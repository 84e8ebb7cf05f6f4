#pragma once
#include <filesystem>
#include <string>

// The program's paths are UTF-8 text everywhere, on Windows too, where
// std::filesystem's narrow strings are in the old code page instead. Every
// std::filesystem::path the program makes or reads goes through these two.
// Neither throws: text that is no UTF-8 gives the empty path (on Windows
// alone, where only an old system hands a program such text), and a path
// that UTF-8 cannot hold (a name Windows made of half a UTF-16 pair) "".
std::filesystem::path path_of(const std::string& text);
std::string text_of(const std::filesystem::path& path);
