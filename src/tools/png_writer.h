#pragma once
// 8-bit RGB pictures to PNG files (frames of `kalindro render`).
#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width x height pixels, top row first. False when the file
// cannot be written.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
