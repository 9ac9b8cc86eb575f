#pragma once
// 8-bit RGB or RGBA pictures to PNG files (frames of `kalindro render`, the
// default production's pictures).
#include <cstdint>
#include <string>
#include <vector>

// How hard to compress. The defaults are libpng's own (zlib level 6, every
// row filter tried); the fast settings trade about a third more bytes for
// several times the speed.
struct PngSettingsC {
  int m_i32Level = -1;          // zlib level 0-9; -1 libpng's default
  bool m_bAllFilters = true;    // else only the "sub" filter
  bool m_bBottomUp = false;     // the pixels' rows run bottom first (as GL reads them)
};

// The settings `render` uses at zlib level `level` (1 unless chosen): up to
// level 3 the "sub" filter alone, above it every filter.
PngSettingsC png_settings_for_level(int level);

// `pixels` holds width x height pixels of `channels` bytes (3: RGB, 4: RGBA),
// top row first unless the settings say otherwise. False when the file
// cannot be written.
bool write_png(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels,
               const PngSettingsC& settings = {});

inline bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return write_png(path, width, height, 3, rgb);
}
