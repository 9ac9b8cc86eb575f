/*
 * Writes the nested chunk format. begin_chunk appends a 12-byte header with a zero size and
 * records where it starts. end_chunk pops that start and overwrites the size field 8 bytes in, so
 * chunks must be closed innermost first. Every byte passes through write, which keeps the status
 * sticky.
 */
#include "io/chunk_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/file_system.h"

ChunkWriterC::~ChunkWriterC() = default;

// The start is taken before the header is written, so the patched size counts the header: 5
// payload bytes give a size of 17.
uint32_t ChunkWriterC::begin_chunk(uint32_t id, uint32_t version) {
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  const uint64_t start = sink_size();
  const uint32_t header[3] = {id, version, 0};
  const uint32_t status = write(header, sizeof header);
  // Only a written header is recorded, so a failed begin leaves nothing for end_chunk to patch.
  if (status == STATUS_OK) m_rOpen.push_back(start);
  return status;
}

uint32_t ChunkWriterC::end_chunk() {
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  if (m_rOpen.empty()) return STATUS_NOT_OPEN;
  const uint64_t start = m_rOpen.back();
  m_rOpen.pop_back();
  const uint64_t size = sink_size() - start;
  // A size over 4 GiB cannot fit the u32 field, so the whole writer fails rather than storing a
  // truncated size.
  if (size > std::numeric_limits<uint32_t>::max() || !sink_patch(start + 8, static_cast<uint32_t>(size)))
    m_ui32Status = STATUS_WRITE_ERROR;
  return m_ui32Status;
}

uint32_t ChunkWriterC::write(const void* source, size_t n) {
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  if (n > 0 && !sink_append(source, n)) m_ui32Status = STATUS_WRITE_ERROR;
  return m_ui32Status;
}

uint32_t ChunkWriterC::write_string(std::string_view text) {
  return write_string(text, std::numeric_limits<uint16_t>::max());
}

uint32_t ChunkWriterC::write_string(std::string_view text, size_t max_length) {
  // The prefix and the bytes written use the same smallest length, so the prefix never claims more
  // than follows it.
  const size_t n = std::min({text.size(), max_length, size_t{std::numeric_limits<uint16_t>::max()}});
  const uint16_t length = static_cast<uint16_t>(n);
  const uint32_t status = write(&length, 2);
  if (status != STATUS_OK) return status;
  return write(text.data(), n);
}

bool MemoryChunkWriterC::sink_append(const void* source, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(source);
  m_rData.insert(m_rData.end(), bytes, bytes + n);
  return true;
}

bool MemoryChunkWriterC::sink_patch(uint64_t position, uint32_t value) {
  // A position reaching past the appended bytes fails, and end_chunk then sets the write error.
  if (position + 4 > m_rData.size()) return false;
  std::memcpy(m_rData.data() + position, &value, 4);
  return true;
}

FileChunkWriterC::~FileChunkWriterC() { close(); }

uint32_t FileChunkWriterC::open_file(const char* path) {
  if (m_pFile) return STATUS_NOT_OPEN;
  m_pFile = ::open_file(path, "wb");
  m_ui64Size = 0;
  m_ui32Status = m_pFile ? STATUS_OK : STATUS_NOT_OPEN;
  return m_ui32Status;
}

uint32_t FileChunkWriterC::close() {
  if (!m_pFile) return m_ui32Status;
  // The first error is kept; a close failure counts only when nothing failed earlier.
  if (std::fclose(m_pFile) != 0 && m_ui32Status == STATUS_OK) m_ui32Status = STATUS_WRITE_ERROR;
  m_pFile = nullptr;
  return m_ui32Status;
}

bool FileChunkWriterC::sink_append(const void* source, size_t n) {
  if (!m_pFile || std::fwrite(source, 1, n, m_pFile) != n) return false;
  m_ui64Size += n;
  return true;
}

bool FileChunkWriterC::sink_patch(uint64_t position, uint32_t value) {
  if (!m_pFile) return false;
  // After the patch, the stream goes back to the end the size counter names, so the next append
  // does not overwrite payload.
  const bool ok = std::fseek(m_pFile, static_cast<long>(position), SEEK_SET) == 0 &&
                  std::fwrite(&value, 4, 1, m_pFile) == 1 &&
                  std::fseek(m_pFile, static_cast<long>(m_ui64Size), SEEK_SET) == 0;
  return ok;
}
