#pragma once
// Frames written by the programs, decoded independently of the writer
// through libpng's simplified reader: 8-bit RGB, top row first.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct PictureC {
  int m_i32Width = 0;
  int m_i32Height = 0;
  std::vector<uint8_t> m_rRgb;

  const uint8_t* at(int x, int y) const { return &m_rRgb[(static_cast<size_t>(y) * m_i32Width + x) * 3]; }
};

inline bool read_png(const std::string& path, PictureC& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.m_i32Width = static_cast<int>(image.width);
  out.m_i32Height = static_cast<int>(image.height);
  out.m_rRgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.m_rRgb.data(), 0, nullptr) != 0;
}
