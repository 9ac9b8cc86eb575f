/*
 * Turns a decoded RawImageC into GL texture levels. The mode pipeline's pieces are
 * normalize_for_mode, fit_mode with resample_nearest, and upload_mode, which uploads RGB or RGBA
 * as is or first builds RGBA through synthesized_alpha, and for the box and pick mipmap modes
 * feeds upload_levels a chain made by repeated halve_level calls. The plain pipeline's pieces are
 * normalize_for_plain, fit_plain with resample_bilinear, and upload_plain, which leaves mipmaps to
 * the driver. The alpha function is one file-wide pointer read for every TRANSPARENCY_FUNCTION
 * pixel.
 */
#include "image/texture_pipeline.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Default for TRANSPARENCY_FUNCTION: every pixel fully opaque.
uint8_t default_alpha_function(uint8_t, uint8_t, uint8_t) { return 255; }

// Read by synthesized_alpha for every TRANSPARENCY_FUNCTION pixel.
AlphaFunctionT s_pAlphaFunction = default_alpha_function;

// Swaps row top with row height-1-top through one row-sized buffer until the two meet; an odd
// middle row stays put. Example: 5 rows swap 0 with 4 and 1 with 3.
void flip_rows(RawImageC& image) {
  const size_t row = image.get_row_bytes();
  if (row == 0 || image.m_ui32Height < 2) {
    return;
  }
  std::vector<uint8_t> swap(row);
  for (uint32_t top = 0, bottom = image.m_ui32Height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = image.get_pixel(0, top);
    uint8_t* b = image.get_pixel(0, bottom);
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

// Grey (1) to RGB, grey+alpha (2) to RGBA.
void expand_grey(RawImageC& image) {
  // Palette pictures are left for expand_palette; only 1 and 2 components are touched.
  if (image.has_palette() || (image.m_ui32Components != 1 && image.m_ui32Components != 2)) {
    return;
  }
  const uint32_t from = image.m_ui32Components;
  // Two extra channels: grey 1 becomes 3, grey+alpha 2 becomes 4, with the alpha byte kept last.
  const uint32_t to = from + 2;
  RawImageC out = RawImageC::make(image.m_ui32Width, image.m_ui32Height, to);
  const size_t pixels = static_cast<size_t>(image.m_ui32Width) * image.m_ui32Height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* s = image.m_rData.data() + i * from;
    uint8_t* d = out.m_rData.data() + i * to;
    d[0] = d[1] = d[2] = s[0];
    if (from == 2) {
      d[3] = s[1];
    }
  }
  // Only the pixel bytes are taken from the new image; width, height and palette of `image` stay.
  image.m_rData = std::move(out.m_rData);
  image.m_ui32Components = to;
}

// Uploads level 0 and, per mipmap mode, the halved levels down to 1 x 1.
void upload_levels(const RawImageC& image, GLenum format, int32_t mipmap_mode) {
  // Sized internal format matching the upload format, so the GL keeps 8 bits per channel.
  const GLint internal = format == GL_RGBA ? GL_RGBA8 : GL_RGB8;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, static_cast<GLsizei>(image.m_ui32Width),
               static_cast<GLsizei>(image.m_ui32Height), 0, format, GL_UNSIGNED_BYTE, image.m_rData.data());
  // MIPMAP_NONE and any unknown mode stop at level 0.
  if (mipmap_mode != MIPMAP_BOX && mipmap_mode != MIPMAP_PICK) {
    return;
  }
  // Halved in place over one copy of level 0, so no level can outgrow it.
  std::vector<uint8_t> level(image.m_rData);
  uint32_t width = image.m_ui32Width;
  uint32_t height = image.m_ui32Height;
  // Each successful halving shrinks width and height in place, and that level is uploaded with the
  // next level number; halve_level answers false at 1 x 1, ending the chain. Example: 8 x 2 gives
  // levels 1 to 3 at 4 x 1, 2 x 1 and 1 x 1.
  for (GLint n = 1; halve_level(level.data(), width, height, image.m_ui32Components, mipmap_mode == MIPMAP_BOX);
       ++n) {
    glTexImage2D(GL_TEXTURE_2D, n, internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format,
                 GL_UNSIGNED_BYTE, level.data());
  }
}

// Sets pack and unpack alignment to 1 for its lifetime and puts back the values it found, so the
// GL state is unchanged on every return path. Copying is deleted so only one object restores the
// saved values.
class AlignmentScopeC {
 public:
  AlignmentScopeC() {
    glGetIntegerv(GL_PACK_ALIGNMENT, &m_i32Pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_i32Unpack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~AlignmentScopeC() {
    glPixelStorei(GL_PACK_ALIGNMENT, m_i32Pack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, m_i32Unpack);
  }
  AlignmentScopeC(const AlignmentScopeC&) = delete;
  AlignmentScopeC& operator=(const AlignmentScopeC&) = delete;

 private:
  GLint m_i32Pack = 4;
  GLint m_i32Unpack = 4;
};

}  // namespace

// The name table is indexed by mode - 1 for modes 1 to 8; TRANSPARENCY_FUNCTION and anything out
// of range fall through to the empty string.
const char* transparency_name(int32_t mode) {
  static const char* const blend[] = {"BLEND1", "BLEND2", "BLEND3", "BLEND4",
                                      "BLEND5", "BLEND6", "BLEND7", "BLEND8"};
  if (mode == TRANSPARENCY_ALPHA) {
    return "ALPHA";
  }
  if (mode == TRANSPARENCY_SOLID) {
    return "SOLID";
  }
  if (mode == TRANSPARENCY_STENCIL) {
    return "STENCIL";
  }
  if (mode >= TRANSPARENCY_BLEND1 && mode <= TRANSPARENCY_BLEND8) {
    return blend[mode - 1];
  }
  return "";
}

void set_alpha_function(AlphaFunctionT function) {
  // A null function puts back the default, so s_pAlphaFunction is never null and synthesized_alpha
  // calls it unchecked.
  s_pAlphaFunction = function ? function : default_alpha_function;
}

// Worked numbers: gamma 1.0 gives 2.2; gamma 0 with VIEWING_GAMMA=1.1 gives 2.0; a missing, zero,
// negative or non-numeric variable gives 2.2, since atof answers 0 for text that is not a number.
double screen_gamma(double gamma) {
  if (gamma > 0.0) {
    return 2.2 / gamma;
  }
  if (const char* viewing = std::getenv("VIEWING_GAMMA")) {
    const double value = std::atof(viewing);
    if (value > 0.0) {
      return 2.2 / value;
    }
  }
  return 2.2;
}

bool use_paletted_textures() { return false; }

void expand_palette(RawImageC& image) {
  if (!image.has_palette() || image.m_ui32Components != 1) {
    return;
  }
  const uint32_t entries = image.get_palette_entries();
  RawImageC out = RawImageC::make(image.m_ui32Width, image.m_ui32Height, 3);
  const size_t pixels = static_cast<size_t>(image.m_ui32Width) * image.m_ui32Height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t index = image.m_rData[i];
    // An index past the palette reads as black rather than past the table.
    if (index < entries) {
      // Each palette entry is three bytes, so entry `index` starts at index * 3.
      std::memcpy(out.m_rData.data() + i * 3, image.m_rPalette.data() + index * 3, 3);
    }
  }
  image.m_rData = std::move(out.m_rData);
  // Swapping with an empty vector releases the palette's storage, not just its contents.
  std::vector<uint8_t>().swap(image.m_rPalette);
  image.m_ui32Components = 3;
}

// Order matters: the palette is expanded before expand_grey, which leaves palette pictures alone,
// and the alpha depth is set from the final component count. Example: a grey+alpha picture becomes
// RGBA with alpha depth 8; a palette one becomes RGB with 0.
void normalize_for_mode(RawImageC& image, const ImageSettingsC& settings) {
  if (!use_paletted_textures()) {
    expand_palette(image);
  }
  expand_grey(image);
  image.m_ui32Alpha = image.m_ui32Components == 4 ? 8 : 0;
  if (settings.m_i32Orientation == ORIENTATION_BOTTOM_UP) {
    flip_rows(image);
  }
}

// Unlike the mode path, grey is not expanded: one component stays and counts as an 8-bit alpha,
// which upload_plain sends as GL_ALPHA. Rows flip whatever the settings.
void normalize_for_plain(RawImageC& image) {
  if (!use_paletted_textures()) {
    expand_palette(image);
  }
  image.m_ui32Alpha = (image.m_ui32Components == 1 || image.m_ui32Components == 4) ? 8 : 0;
  flip_rows(image);
}

// Examples with max_size 1024: n 300 gives 512, n 1024 gives 1024, n 2000 gives 1024, and n 0
// gives 1, since 1 << 0 already covers it.
uint32_t fit_mode(uint32_t n, uint32_t max_size) {
  if (n > max_size) {
    return max_size;
  }
  for (uint32_t p = 0; p <= 23; ++p) {
    if ((1u << p) >= n) {
      return 1u << p;
    }
  }
  return max_size;
}

// b is the smallest power of two at least n; the lower power is taken only when n lies less than
// half of b - n above it. Examples: 300 gives 256 (44 < 106), 400 gives 512 (144 >= 56), 256 gives
// 256, and 0 or 1 gives 1.
uint32_t fit_plain(uint32_t n) {
  uint32_t b = 1;
  while (b < n) {
    b <<= 1;
  }
  const uint32_t lower = b / 2;
  if (n > lower && n - lower < (b - n) / 2) {
    return lower;
  }
  return b;
}

// Source column and row are floor(x * source / target), clamped to the last source index. Example:
// width 2 to 4 gives columns 0, 0, 1, 1. The same size returns at once.
void resample_nearest(RawImageC& image, uint32_t width, uint32_t height) {
  if (width == image.m_ui32Width && height == image.m_ui32Height) {
    return;
  }
  const uint32_t c = image.m_ui32Components;
  RawImageC out = RawImageC::make(width, height, c);
  const float sx = static_cast<float>(image.m_ui32Width) / static_cast<float>(width);
  const float sy = static_cast<float>(image.m_ui32Height) / static_cast<float>(height);
  // The source column of every output column once, and a source row taken
  // again (enlarging) as a copy of the output row before.
  std::vector<uint32_t> from_x(width);
  for (uint32_t x = 0; x < width; ++x) {
    from_x[x] = std::min(static_cast<uint32_t>(static_cast<float>(x) * sx), image.m_ui32Width - 1);
  }
  const size_t row_bytes = out.get_row_bytes();
  // No clamped source row equals UINT32_MAX, so the first output row is always sampled.
  uint32_t last_y = UINT32_MAX;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t from_y = std::min(static_cast<uint32_t>(static_cast<float>(y) * sy), image.m_ui32Height - 1);
    uint8_t* to = out.get_pixel(0, y);
    if (from_y == last_y) {
      // A row that repeats the previous source row copies the output row just written instead of
      // sampling again.
      std::memcpy(to, to - row_bytes, row_bytes);
      continue;
    }
    last_y = from_y;
    const uint8_t* from = image.get_pixel(0, from_y);
    for (uint32_t x = 0; x < width; ++x) std::memcpy(to + size_t{x} * c, from + size_t{from_x[x]} * c, c);
  }
  image.m_rData = std::move(out.m_rData);
  image.m_ui32Width = width;
  image.m_ui32Height = height;
}

// Steps are (source - 1) / (target - 1) in 16.16, so the first and last output samples land
// exactly on the first and last source pixels. Example: width 3 to 5 gives step 0x8000; x 1 blends
// columns 0 and 1 half and half, and x 4 lands on column 2 with fraction 0.
void resample_bilinear(RawImageC& image, uint32_t width, uint32_t height) {
  if (width == image.m_ui32Width && height == image.m_ui32Height) {
    return;
  }
  const uint32_t c = image.m_ui32Components;
  RawImageC out = RawImageC::make(width, height, c);
  // A target side of 1 samples the first source row or column.
  const uint64_t step_x = width > 1 ? (static_cast<uint64_t>(image.m_ui32Width - 1) << 16) / (width - 1) : 0;
  const uint64_t step_y = height > 1 ? (static_cast<uint64_t>(image.m_ui32Height - 1) << 16) / (height - 1) : 0;
  const uint32_t last_x = image.m_ui32Width - 1;
  const uint32_t last_y = image.m_ui32Height - 1;
  // Weights 0x10000 - f and f sum to one, so flat areas keep their value.
  auto blend = [](uint32_t a, uint32_t b, uint32_t f) { return (a * (0x10000u - f) + b * f) >> 16; };
  // Each blend keeps its products below 255 * 0x10000, inside 32 bits; per channel the top pair,
  // the bottom pair, then the two results are blended.
  for (uint32_t y = 0; y < height; ++y) {
    const uint64_t fy64 = y * step_y;
    const uint32_t y0 = std::min(static_cast<uint32_t>(fy64 >> 16), last_y);
    // The second sample is clamped to the last row (and column below), so edge pixels blend with
    // themselves rather than reading past the picture.
    const uint32_t y1 = std::min(y0 + 1, last_y);
    const uint32_t fy = static_cast<uint32_t>(fy64 & 0xFFFF);
    for (uint32_t x = 0; x < width; ++x) {
      const uint64_t fx64 = x * step_x;
      const uint32_t x0 = std::min(static_cast<uint32_t>(fx64 >> 16), last_x);
      const uint32_t x1 = std::min(x0 + 1, last_x);
      const uint32_t fx = static_cast<uint32_t>(fx64 & 0xFFFF);
      const uint8_t* p00 = image.get_pixel(x0, y0);
      const uint8_t* p10 = image.get_pixel(x1, y0);
      const uint8_t* p01 = image.get_pixel(x0, y1);
      const uint8_t* p11 = image.get_pixel(x1, y1);
      uint8_t* d = out.get_pixel(x, y);
      for (uint32_t k = 0; k < c; ++k) {
        const uint32_t top = blend(p00[k], p10[k], fx);
        const uint32_t bottom = blend(p01[k], p11[k], fx);
        d[k] = static_cast<uint8_t>(blend(top, bottom, fy));
      }
    }
  }
  image.m_rData = std::move(out.m_rData);
  image.m_ui32Width = width;
  image.m_ui32Height = height;
}

// s is the channel sum (0 to 765) and q the sum of squares (0 to 195075); the BLEND modes scale
// one of them and clamp to 255. Example for (10, 20, 30): s 60 gives 60, 30 and 20 in modes 1 to
// 3; q 1400 gives 255 in modes 4 to 7 and 37 in mode 8.
uint8_t synthesized_alpha(int32_t mode, uint8_t r, uint8_t g, uint8_t b, const uint8_t stencil[3]) {
  const uint32_t s = static_cast<uint32_t>(r) + g + b;
  const uint32_t q = static_cast<uint32_t>(r) * r + static_cast<uint32_t>(g) * g + static_cast<uint32_t>(b) * b;
  switch (mode) {
    case TRANSPARENCY_STENCIL:
      // Only an exact match of all three channels is transparent.
      return (r == stencil[0] && g == stencil[1] && b == stencil[2]) ? 0 : 255;
    case 1:
      return s <= 255 ? static_cast<uint8_t>(s) : 255;
    case 2:
      return s <= 510 ? static_cast<uint8_t>(s >> 1) : 255;
    case 3:
      return static_cast<uint8_t>(s / 3);
    case 4:
      return q <= 255 ? static_cast<uint8_t>(q) : 255;
    case 5:
      return q <= 510 ? static_cast<uint8_t>(q >> 1) : 255;
    case 6:
      return q <= 765 ? static_cast<uint8_t>(q / 3) : 255;
    case 7:
      return q <= 1020 ? static_cast<uint8_t>(q >> 2) : 255;
    case 8:
      return q <= 65025 ? static_cast<uint8_t>(std::sqrt(static_cast<double>(q))) : 255;
    case TRANSPARENCY_FUNCTION:
      return s_pAlphaFunction(r, g, b);
    // SOLID, ALPHA and any unknown mode stay opaque.
    default:
      return 255;
  }
}

// Reads three bytes per pixel, so `rgb` must hold 3 components; upload_mode calls it only then.
// Depth is carried over, width and height come from make.
RawImageC with_synthesized_alpha(const RawImageC& rgb, int32_t mode, const uint8_t stencil[3]) {
  RawImageC out = RawImageC::make(rgb.m_ui32Width, rgb.m_ui32Height, 4);
  out.m_ui32Depth = rgb.m_ui32Depth;
  const size_t pixels = static_cast<size_t>(rgb.m_ui32Width) * rgb.m_ui32Height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* s = rgb.m_rData.data() + i * 3;
    uint8_t* d = out.m_rData.data() + i * 4;
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = synthesized_alpha(mode, s[0], s[1], s[2], stencil);
  }
  return out;
}

// A side already at 1 stays 1 while the other halves; odd sizes drop their last column or row.
// Example: 5 x 1 RGB becomes 2 x 1, averaging pixels 0-1 and 2-3 in box mode, taking pixels 0 and
// 2 in pick mode.
bool halve_level(uint8_t* data, uint32_t& width, uint32_t& height, uint32_t components, bool box) {
  if (width <= 1 && height <= 1) {
    return false;
  }
  const uint32_t c = components;
  const uint32_t new_w = width > 1 ? width / 2 : 1;
  const uint32_t new_h = height > 1 ? height / 2 : 1;
  // Offsets of the second sample along x and y (0 when that side is 1).
  const size_t dx = width > 1 ? c : 0;
  const size_t dy = height > 1 ? static_cast<size_t>(width) * c : 0;
  // Destination offsets never pass the source offsets, so this runs in place.
  for (uint32_t y = 0; y < new_h; ++y) {
    for (uint32_t x = 0; x < new_w; ++x) {
      const size_t from_x = width > 1 ? 2 * x : x;
      const size_t from_y = height > 1 ? 2 * y : y;
      const uint8_t* s = data + (from_y * width + from_x) * c;
      uint8_t* d = data + (static_cast<size_t>(y) * new_w + x) * c;
      for (uint32_t k = 0; k < c; ++k) {
        uint8_t value = s[k];
        if (box) {
          if (dx != 0 && dy != 0) {
            value = static_cast<uint8_t>((s[k] + s[dx + k] + s[dy + k] + s[dx + dy + k]) >> 2);
          } else {
            // With one side at 1, dx + dy is the single other sample, so two samples are averaged.
            value = static_cast<uint8_t>((s[k] + s[dx + dy + k]) >> 1);
          }
        }
        d[k] = value;
      }
    }
  }
  width = new_w;
  height = new_h;
  return true;
}

// RGBA pictures upload as RGBA whatever the mode; RGB uploads as RGB under SOLID and ALPHA, and
// gets alpha from synthesized_alpha under every other mode, where unknown numbers give 255.
bool upload_mode(const RawImageC& image, const ImageSettingsC& settings) {
  if (image.is_empty() || (image.m_ui32Components != 3 && image.m_ui32Components != 4)) {
    return false;
  }
  // Held until return so both uploads below read tightly packed rows; the old alignment comes back
  // afterwards.
  const AlignmentScopeC alignment;
  const int32_t transparency = settings.m_i32TransparencyMode;
  if (transparency == TRANSPARENCY_SOLID || transparency == TRANSPARENCY_ALPHA || image.m_ui32Components == 4) {
    upload_levels(image, image.m_ui32Components == 4 ? GL_RGBA : GL_RGB, settings.m_i32MipmapMode);
    return true;
  }
  const uint8_t stencil[3] = {settings.m_ui8StencilRed, settings.m_ui8StencilGreen, settings.m_ui8StencilBlue};
  const RawImageC rgba = with_synthesized_alpha(image, transparency, stencil);
  upload_levels(rgba, GL_RGBA, settings.m_i32MipmapMode);
  return true;
}

// The component check runs before the empty check; both answer false without touching the texture.
bool upload_plain(const RawImageC& image) {
  GLenum format = 0;
  switch (image.m_ui32Components) {
    case 1:
      format = GL_ALPHA;
      break;
    case 3:
      format = GL_RGB;
      break;
    case 4:
      format = GL_RGBA;
      break;
    default:
      return false;
  }
  if (image.is_empty()) {
    return false;
  }
  // Set before the upload so the driver builds the mipmap chain from the level 0 that follows; the
  // min filter samples those levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  // Rows are tightly packed; an RGB row of width 1 or 2 is not 4-aligned.
  const AlignmentScopeC alignment;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(image.m_ui32Width),
               static_cast<GLsizei>(image.m_ui32Height), 0, format, GL_UNSIGNED_BYTE, image.m_rData.data());
  return true;
}

// Min and mag filter get the same value, so when this runs after upload_plain it replaces that
// function's mipmapped min filter.
void apply_bind_flags(uint32_t flags) {
  const GLint filter = (flags & TEXTURE_LINEAR) ? GL_LINEAR : GL_NEAREST;
  // Clamping to the edge texel: GL_CLAMP would blend the black border colour
  // into the outermost half texel under linear filtering.
  const GLint wrap = (flags & TEXTURE_CLAMP) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// size starts at 0, so a query that writes nothing also falls back to 256, as does a negative
// answer.
uint32_t query_max_texture_size() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size > 0 ? static_cast<uint32_t>(size) : 256;
}
