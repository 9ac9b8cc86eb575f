/*
 * Reads and writes the length-prefixed byte block of an importer's data chunk, loads whole files,
 * and estimates the mode pipeline's texture memory.
 */
#include "image/png_importer_common.h"

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/whole_file.h"

bool png_read_whole_file(const char* path, std::vector<uint8_t>& bytes) {
  return read_whole_file(path, bytes) == ReadFileE::OK;
}

uint32_t png_read_stored_bytes(ChunkReaderC* reader, std::vector<uint8_t>& bytes) {
  uint32_t size = 0;
  uint32_t status = reader->read_u32(size);
  if (status != STATUS_OK) return status;
  // Never more than the chunk holds, whatever the size field claims.
  if (reader->get_chunk_size() < 4 || size > reader->get_chunk_size() - 4) return STATUS_READ_ERROR;
  bytes.resize(size);
  // A zero size skips the read.
  status = size == 0 ? STATUS_OK : reader->read(bytes.data(), size);
  // On failure no partial bytes are left behind.
  if (status != STATUS_OK) bytes.clear();
  return status;
}

uint32_t png_write_stored_bytes(ChunkWriterC* writer, const std::vector<uint8_t>& bytes) {
  const uint32_t status = writer->write_u32(static_cast<uint32_t>(bytes.size()));
  // An empty buffer writes only its size.
  if (status != STATUS_OK || bytes.empty()) return status;
  return writer->write(bytes.data(), bytes.size());
}

// Adds each halved level until either side reaches 1. For a 4×4 picture at 4 bytes: 64 + 16 + 4 =
// 84 bytes over 3 levels.
void png_mode_texture_estimate(uint32_t width, uint32_t height, uint32_t bytes_per_pixel, bool mipmaps,
                               uint64_t& bytes, int& levels) {
  bytes = uint64_t{width} * height * bytes_per_pixel;
  levels = 1;
  if (!mipmaps || width <= 1) return;
  while (height > 1) {
    height >>= 1;
    width >>= 1;
    bytes += uint64_t{bytes_per_pixel} * width * height;
    ++levels;
    if (width <= 1) break;
  }
}
