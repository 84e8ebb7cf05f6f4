#pragma once
// Windows only: the program's UTF-8 text as the UTF-16 the wide calls take.
#include <windows.h>

#include <string>

inline std::wstring wide_text(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), n);
    result.resize(result.size() - 1);
    return result;
}
