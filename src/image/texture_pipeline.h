#pragma once
// The pixel work between a decoded picture and a GL texture: fitting to a
// texture size, transparency modes, mipmaps and the uploads. Everything but
// the upload_* functions is pure and runs without a GL context.
#include <cstdint>

#include "image/raw_image.h"

// Bind flags; other bits are ignored.
constexpr uint32_t TEXTURE_CLAMP = 0x10;   // clamp to the edge texels instead of repeat
constexpr uint32_t TEXTURE_LINEAR = 0x20;  // linear instead of nearest filtering

constexpr int32_t MIPMAP_NONE = 0;
constexpr int32_t MIPMAP_BOX = -1;
constexpr int32_t MIPMAP_PICK = -2;

constexpr int32_t TRANSPARENCY_FUNCTION = -3;
constexpr int32_t TRANSPARENCY_ALPHA = -2;
constexpr int32_t TRANSPARENCY_SOLID = -1;
constexpr int32_t TRANSPARENCY_STENCIL = 0;
constexpr int32_t TRANSPARENCY_BLEND1 = 1;
constexpr int32_t TRANSPARENCY_BLEND8 = 8;

constexpr int32_t ORIENTATION_FILE_ORDER = 0;
constexpr int32_t ORIENTATION_BOTTOM_UP = 1;

// File gamma when a PNG carries no gAMA chunk.
constexpr double DEFAULT_FILE_GAMMA = 0.45454545454545453;

// Settings of a mode-pipeline importable, as stored in the project.
struct ImageSettingsC {
  int32_t m_i32MipmapMode = MIPMAP_NONE;
  int32_t m_i32TransparencyMode = TRANSPARENCY_SOLID;
  uint8_t m_ui8StencilRed = 0;
  uint8_t m_ui8StencilGreen = 0;
  uint8_t m_ui8StencilBlue = 0;
  double m_dGamma = 1.0;  // <= 0: not set
  int32_t m_i32Orientation = ORIENTATION_BOTTOM_UP;
};

// "ALPHA", "SOLID", "STENCIL", "BLEND1".."BLEND8"; "" for others.
const char* transparency_name(int32_t mode);

// Alpha function of TRANSPARENCY_FUNCTION; the default answers 255.
using AlphaFunctionT = uint8_t (*)(uint8_t r, uint8_t g, uint8_t b);
void set_alpha_function(AlphaFunctionT function);  // null restores the default

// Screen gamma for libpng: 2.2 / gamma when gamma > 0, else 2.2 / VIEWING_GAMMA
// when that variable holds a positive number, else 2.2.
double screen_gamma(double gamma);

// The one place that decides palette handling: paletted textures are never
// used, so every palette picture is expanded to RGB.
bool use_paletted_textures();
// Palette indices to RGB triples; anything else is left alone.
void expand_palette(RawImageC& image);

// Makes an importer's picture ready for the mode pipeline: palette expanded,
// grey and grey+alpha made RGB / RGBA, rows flipped for orientation 1. Input
// rows are top row first. An alpha channel is kept whatever the transparency
// mode: the importer drops a file's alpha channel while decoding when its
// mode says so, and a palette's transparency expanded to alpha stays (such
// pictures upload as RGBA in every mode).
void normalize_for_mode(RawImageC& image, const ImageSettingsC& settings);
// The same for the plain pipeline: palette expanded, rows always flipped.
void normalize_for_plain(RawImageC& image);

// Mode fitting of one side: the smallest power of two >= n, or max_size when
// n exceeds it.
uint32_t fit_mode(uint32_t n, uint32_t max_size);
// Plain fitting of one side: the nearer of the powers of two around n
// (ties and the upper half go up); no upper limit.
uint32_t fit_plain(uint32_t n);
// Nearest-neighbour resample to the given size (mode pipeline).
void resample_nearest(RawImageC& image, uint32_t width, uint32_t height);
// 16.16 bilinear resample to the given size (plain pipeline).
void resample_bilinear(RawImageC& image, uint32_t width, uint32_t height);

// Alpha of one RGB pixel in a synthesised-alpha mode (STENCIL, BLEND1-8, -3).
uint8_t synthesized_alpha(int32_t mode, uint8_t r, uint8_t g, uint8_t b, const uint8_t stencil[3]);
// RGB picture to RGBA with the mode's alpha.
RawImageC with_synthesized_alpha(const RawImageC& rgb, int32_t mode, const uint8_t stencil[3]);

// One mipmap halving step in place over `data` (width x height x components);
// false at 1 x 1. On success width and height hold the new size.
bool halve_level(uint8_t* data, uint32_t& width, uint32_t& height, uint32_t components, bool box);

// GL side, context current, texture bound to GL_TEXTURE_2D.
// Mode upload of an RGB or RGBA picture with the settings' transparency and
// mipmap modes; false leaves the texture empty.
bool upload_mode(const RawImageC& image, const ImageSettingsC& settings);
// Plain upload: 1 component alpha, 3 RGB, 4 RGBA, level 0 with driver-built
// mipmaps; false (no image) for any other layout.
bool upload_plain(const RawImageC& image);
// Filters and wrap from bind flags.
void apply_bind_flags(uint32_t flags);
// GL_MAX_TEXTURE_SIZE of the current context; 256 if the GL answers 0.
uint32_t query_max_texture_size();
