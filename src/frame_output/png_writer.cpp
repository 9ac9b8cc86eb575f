/*
 * Encodes 8-bit RGB or RGBA pixels to PNG in memory through libpng, using a write callback that
 * appends to a byte vector, then hands the whole buffer to write_whole_file.
 * png_settings_for_level turns a zlib level into a level and a filter choice, and the settings
 * also say whether the rows are stored bottom first.
 */
#include "frame_output/png_writer.h"

#include <png.h>

#include <cstdio>

#include "io/whole_file.h"

namespace {

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// No local changes after the jump point, so a libpng error cannot leave one stale.
bool encode(png_structp png, png_infop info, int width, int height, int channels, const std::vector<uint8_t>& pixels,
            const PngSettingsC& settings, std::vector<uint8_t>& out) {
  // libpng reports errors by jumping back here, so a nonzero return means encoding stopped part
  // way.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &out, append_to_vector, flush_nothing);
  if (settings.m_i32Level >= 0) png_set_compression_level(png, settings.m_i32Level);
  // Limiting libpng to one filter spares it from trying every filter on each row.
  if (!settings.m_bAllFilters) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t row = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    // Bottom-up input is written last row first: with height 4, output rows 0 to 3 read source
    // rows 3, 2, 1, 0.
    const int source = settings.m_bBottomUp ? height - 1 - y : y;
    png_write_row(png, pixels.data() + static_cast<size_t>(source) * row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

PngSettingsC png_settings_for_level(int level) {
  PngSettingsC settings;
  // Levels are clamped to 0–9, so -2 gives 0 and 12 gives 9; level 4 and above also turns on every
  // filter.
  settings.m_i32Level = level < 0 ? 0 : level > 9 ? 9 : level;
  settings.m_bAllFilters = settings.m_i32Level > 3;
  return settings;
}

bool write_png(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels,
               const PngSettingsC& settings) {
  if (channels != 3 && channels != 4) return false;
  // The buffer must hold at least width × height × channels bytes, e.g. 12 for a 2×2 RGB picture;
  // any extra bytes are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * channels) return false;
  // Encoded in memory, then written whole: a failed write leaves no partial picture.
  std::vector<uint8_t> encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && encode(png, info, width, height, channels, pixels, settings, encoded);
  // Freed on success and after a libpng jump alike.
  png_destroy_write_struct(&png, &info);
  return ok && write_whole_file(path.c_str(), encoded.data(), encoded.size()) == WriteFileE::OK;
}
