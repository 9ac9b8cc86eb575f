#pragma once
// Helpers shared by the image importers' storage code.
#include <cstddef>
#include <cstdint>
#include <vector>

class ChunkReaderC;
class ChunkWriterC;

// The whole file, or false when it cannot be read.
bool png_read_whole_file(const char* path, std::vector<uint8_t>& bytes);
// uint32 n, then n bytes; STATUS_READ_ERROR for sizes past the reader's data.
uint32_t png_read_stored_bytes(ChunkReaderC* reader, std::vector<uint8_t>& bytes);
uint32_t png_write_stored_bytes(ChunkWriterC* writer, const std::vector<uint8_t>& bytes);
// Texture bytes with the mode pipeline's mip-level estimate.
void png_mode_texture_estimate(uint32_t width, uint32_t height, uint32_t bytes_per_pixel, bool mipmaps,
                               uint64_t& bytes, int& levels);
