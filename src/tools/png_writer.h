#pragma once
// 8-bit RGB or RGBA pictures to PNG files (frames of `kalindro render`, the
// default production's pictures).
#include <cstdint>
#include <string>
#include <vector>

// `pixels` holds width x height pixels of `channels` bytes (3: RGB, 4: RGBA),
// top row first. False when the file cannot be written.
bool write_png(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels);

inline bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return write_png(path, width, height, 3, rgb);
}
