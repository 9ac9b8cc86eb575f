#pragma once
// JPEG-2000 (JP2 files and J2K/JPC code streams) decoded from memory with
// OpenJPEG, and the format detection of the JPEG/JPEG-2000 importer.
#include <cstddef>
#include <cstdint>

#include "image/raw_image.h"

enum class Jp2FormatE { UNKNOWN, JPEG, JP2, CODESTREAM };

Jp2FormatE detect_jp2_format(const uint8_t* data, size_t size);

// All components must have the picture's size. Components are interleaved,
// each sample written as its bytes (1 or 2), most significant first; the
// picture's components = the sum of the bytes per sample. YCbCr pictures are
// turned into RGB. Top row first.
bool decode_jp2(const uint8_t* data, size_t size, RawImageC& image);

// Detects the format and decodes JPEG (grey as one component) or JPEG-2000.
bool decode_jpeg_or_jp2(const uint8_t* data, size_t size, RawImageC& image);
