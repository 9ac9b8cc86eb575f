#pragma once
// PNG streams (without their 8-byte signature) decoded from memory with
// libpng into the picture an image importable takes: 8-bit samples, top row
// first. Grey becomes RGB; the rest depends on the pipeline (see
// PngDecodeOptionsC). Corrupt or truncated data fails; nothing is thrown.
#include <cstddef>
#include <cstdint>

#include "image/raw_image.h"

struct PngDecodeOptionsC {
  bool m_bModePipeline = false;
  // Mode pipeline only: alpha is kept only in TRANSPARENCY_ALPHA; gamma as
  // the importable's setting (<= 0: not set).
  int32_t m_i32TransparencyMode = -2;
  int32_t m_i32MipmapMode = 0;
  double m_dGamma = 1.0;
};

struct PngDecodeResultC {
  RawImageC m_rImage;
  int32_t m_i32ColorType = 0;          // PNG colour type after the transformations
  int32_t m_i32PaletteEntries = 0;     // 0 unless the palette was kept
  int32_t m_i32StoredBytesPerPixel = 0;  // row bytes / width as stored (0 below 8 bits per pixel)
};

// False, with `result` untouched, when the stream does not decode.
bool decode_png(const uint8_t* data, size_t size, const PngDecodeOptionsC& options, PngDecodeResultC& result);

// The 8 bytes every PNG file starts with.
extern const uint8_t PNG_SIGNATURE[8];
