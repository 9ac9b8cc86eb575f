#pragma once
// UTF-8 texts (the engine's paths and messages) to and from the UTF-16 of
// Windows' wide interfaces. Windows only (wide_path_win.cpp).
#include <string>

std::wstring widen_utf8(const std::string& text);
std::string narrow_to_utf8(const std::wstring& text);
