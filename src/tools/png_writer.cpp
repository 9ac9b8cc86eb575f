/*
 * Writes 8-bit RGB or RGBA rows to a PNG file through libpng, after checking the channel count,
 * the size and the buffer length.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cstdio>

bool write_png(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels) {
  if (channels != 3 && channels != 4) return false;
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * channels) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports errors by a longjmp back to this setjmp, which then returns nonzero; ok stays
  // false, so the result is false.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * width * channels);
    png_write_end(png, info);
    ok = true;
  }
  // Runs after success and after a longjmp alike, and the file is closed either way; a failed
  // close also makes the result false.
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}
