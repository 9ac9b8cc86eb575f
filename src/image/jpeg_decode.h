#pragma once
// JPEG, JPEG-2000 code streams (J2K/JPC) and JP2 files decoded from memory
// into the picture an image importable takes: 8-bit samples unless stated,
// top row first. Corrupt, truncated or oversized data fails; nothing is
// thrown.
#include <cstddef>
#include <cstdint>

#include "image/raw_image.h"

// JPEG as 8-bit RGB (greyscale JPEGs too), components 3, depth 24.
bool decode_jpeg_rgb(const uint8_t* data, size_t size, RawImageC& image);

// JPEG in its own colour space: greyscale as one component, colour as RGB.
bool decode_jpeg_native(const uint8_t* data, size_t size, RawImageC& image);
