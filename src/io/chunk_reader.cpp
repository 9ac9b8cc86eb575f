/*
 * Reads a nested chunk format: each chunk has a 12-byte header of id, version and total size, and
 * a stack of open chunks keeps each one's end so a child cannot pass its parent. ChunkReaderC
 * works only through the source_* hooks, which a file reader and a memory reader implement. The
 * status is sticky: once an error or the end of the data is recorded, begin_chunk, skip_chunk and
 * the slow path of read answer it without doing anything. Loaders also record file patch slots and
 * error texts here for the caller to go through after the load.
 */
#include "io/chunk_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/file_system.h"

static_assert(std::endian::native == std::endian::little, "fields are read as little-endian in place");

namespace {
// Id, version and size, four bytes each; the stored size counts the header.
constexpr uint32_t CHUNK_HEADER_SIZE = 12;
}

// ---- shared logic -------------------------------------------------------

ChunkReaderC::ChunkReaderC(ClassRegistryC* context) : m_pContext(context) {}

ChunkReaderC::~ChunkReaderC() = default;

// Clears open chunks and the sticky status so a reader can start over.
void ChunkReaderC::reset_state() {
  m_rStack.clear();
  set_status(STATUS_OK);
}

uint32_t ChunkReaderC::open_file(const char*, const char*, int) { return STATUS_NOT_OPEN; }

uint32_t ChunkReaderC::close() { return STATUS_OK; }

// Reaching the end of the parent chunk answers STATUS_END without recording it, so the caller's
// loop stops and the parent can still be ended.
uint32_t ChunkReaderC::begin_chunk() {
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  if (!source_open()) return STATUS_NOT_OPEN;
  const uint64_t position = source_tell();
  if (!m_rStack.empty() && position >= m_rStack.back().m_ui64End) return STATUS_END;
  if (source_at_end()) return STATUS_EOF;

  uint32_t header[3];
  if (source_read(header, sizeof header) != sizeof header) return STATUS_READ_ERROR;
  const uint32_t size = header[2];
  // Example: size 20 at position 100 gives an 8-byte payload ending at 120. A size below 12, or an
  // end past the parent or the source, is recorded as a read error.
  const uint64_t end = position + CHUNK_HEADER_SIZE + (size >= CHUNK_HEADER_SIZE ? size - CHUNK_HEADER_SIZE : 0);
  const uint64_t limit = m_rStack.empty() ? source_limit() : std::min(source_limit(), m_rStack.back().m_ui64End);
  if (size < CHUNK_HEADER_SIZE || end > limit) {
    set_status(STATUS_READ_ERROR);
    return m_ui32Status;
  }
  m_rStack.push_back({header[0], header[1], size - CHUNK_HEADER_SIZE, end});
  refresh_window();
  return STATUS_OK;
}

uint32_t ChunkReaderC::get_chunk_id() const { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32Id; }

uint32_t ChunkReaderC::get_chunk_version() const { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32Version; }

uint32_t ChunkReaderC::get_chunk_size() const { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32PayloadSize; }

int ChunkReaderC::get_depth() const { return static_cast<int>(m_rStack.size()); }

// Seeks to the chunk's recorded end whatever the handler read, so a handler that reads too little
// still leaves the reader at the next sibling.
uint32_t ChunkReaderC::skip_chunk() {
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  if (!source_open() || m_rStack.empty()) return STATUS_NOT_OPEN;
  source_seek(m_rStack.back().m_ui64End);
  m_rStack.pop_back();
  refresh_window();
  return STATUS_OK;
}

uint32_t ChunkReaderC::end_chunk() {
  const uint32_t status = skip_chunk();
  if (status != STATUS_OK) return status;
  // At the end of the data the status becomes STATUS_END, so the next begin_chunk at any depth
  // stops; this call still answers OK.
  if (source_tell() >= source_data_end()) set_status(STATUS_END);
  return STATUS_OK;
}

uint32_t ChunkReaderC::read(void* destination, size_t n) {
  // The fast window path skips the status and stack checks; zero-byte reads always take the slow
  // path.
  if (n != 0 && m_pFastEnd - m_pCursor >= static_cast<std::ptrdiff_t>(n)) return read_fixed(destination, n);
  if (m_ui32Status != STATUS_OK) return m_ui32Status;
  if (!source_open() || m_rStack.empty()) return STATUS_NOT_OPEN;
  // A short read is recorded as a sticky read error.
  if (source_read(destination, n) != n) set_status(STATUS_READ_ERROR);
  return m_ui32Status;
}

// Reads instead of seeking, in 256-byte steps (600 bytes: 256, 256, 88), and stops at the first
// failure.
uint32_t ChunkReaderC::skip_bytes(size_t n) {
  uint8_t scratch[256];
  while (n > 0) {
    const size_t step = std::min(n, sizeof scratch);
    const uint32_t status = read(scratch, step);
    if (status != STATUS_OK) return status;
    n -= step;
  }
  return STATUS_OK;
}

// A two-byte length then that many bytes; `destination` changes only when both reads succeed.
uint32_t ChunkReaderC::read_string(std::string& destination) {
  uint16_t length = 0;
  uint32_t status = read(&length, 2);
  if (status != STATUS_OK) return status;
  std::string text(length, '\0');
  status = read(text.data(), length);
  if (status != STATUS_OK) return status;
  destination = std::move(text);
  return STATUS_OK;
}

// Keeps at most capacity - 1 bytes and skips the rest, so the position ends after the whole
// string. Example: length 10 into capacity 4 keeps 3 bytes and skips 7. A capacity of 0 fails
// before reading.
uint32_t ChunkReaderC::read_string(char* destination, size_t capacity) {
  if (capacity == 0) return STATUS_READ_ERROR;
  destination[0] = '\0';
  uint16_t length = 0;
  uint32_t status = read(&length, 2);
  if (status != STATUS_OK) return status;
  const size_t kept = std::min<size_t>(length, capacity - 1);
  status = read(destination, kept);
  if (status != STATUS_OK) {
    destination[0] = '\0';
    return status;
  }
  destination[kept] = '\0';
  return skip_bytes(length - kept);
}

// Any nonzero byte reads as true; v is left alone on failure.
uint32_t ChunkReaderC::read_bool(bool& v) {
  uint8_t byte = 0;
  const uint32_t status = read(&byte, 1);
  if (status == STATUS_OK) v = byte != 0;
  return status;
}

uint32_t ChunkReaderC::get_status() const { return m_ui32Status; }

// Patches are kept in the order added; the getters answer null and -1 for out-of-range indices.
void ChunkReaderC::add_file_patch(void** slot, int file_index) { m_rFilePatches.push_back({file_index, slot}); }

int ChunkReaderC::get_file_patch_count() const { return static_cast<int>(m_rFilePatches.size()); }

void** ChunkReaderC::get_file_patch_slot(int i) const {
  return i >= 0 && i < get_file_patch_count() ? m_rFilePatches[i].m_ppSlot : nullptr;
}

int ChunkReaderC::get_file_patch_index(int i) const {
  return i >= 0 && i < get_file_patch_count() ? m_rFilePatches[i].m_i32FileIndex : -1;
}

ClassRegistryC* ChunkReaderC::get_context() const { return m_pContext; }

int ChunkReaderC::get_error_count() const { return static_cast<int>(m_rErrors.size()); }

const char* ChunkReaderC::get_error(int i) const {
  return i >= 0 && i < get_error_count() ? m_rErrors[i].c_str() : nullptr;
}

// A null text is stored as an empty entry, so the count still rises.
void ChunkReaderC::add_error(const char* text) { m_rErrors.emplace_back(text ? text : ""); }

// Base readers report no size or position.
int ChunkReaderC::get_data_size() const { return 0; }

int ChunkReaderC::get_position() const { return 0; }

// ---- file reader --------------------------------------------------------

FileChunkReaderC::~FileChunkReaderC() { FileChunkReaderC::close(); }

// Refuses while a file is open, leaving it untouched. The status is reset before the signature
// check, and a mismatch closes the file. The size is found by seeking to the end and back to just
// after the signature.
uint32_t FileChunkReaderC::open_file(const char* path, const char* signature, int signature_length) {
  if (m_pFile) return STATUS_NOT_OPEN;
  m_pFile = ::open_file(path, "rb");
  if (!m_pFile) return STATUS_NOT_OPEN;
  reset_state();
  std::vector<char> head(static_cast<size_t>(std::max(signature_length, 0)));
  const bool match = std::fread(head.data(), 1, head.size(), m_pFile) == head.size() &&
                     std::memcmp(head.data(), signature, head.size()) == 0;
  if (!match) {
    close();
    return STATUS_WRONG_FORMAT;
  }
  const long here = std::ftell(m_pFile);
  std::fseek(m_pFile, 0, SEEK_END);
  m_ui64FileSize = static_cast<uint64_t>(std::ftell(m_pFile));
  std::fseek(m_pFile, here, SEEK_SET);
  return STATUS_OK;
}

uint32_t FileChunkReaderC::close() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_ui64FileSize = 0;
  return STATUS_OK;
}

int FileChunkReaderC::get_data_size() const { return static_cast<int>(m_ui64FileSize); }

int FileChunkReaderC::get_position() const { return m_pFile ? static_cast<int>(std::ftell(m_pFile)) : 0; }

// feof turns true only after a read has run past the end, so the last top-level chunk is normally
// caught first by end_chunk's STATUS_END.
bool FileChunkReaderC::source_at_end() const { return std::feof(m_pFile) != 0; }

size_t FileChunkReaderC::source_read(void* destination, size_t n) { return std::fread(destination, 1, n, m_pFile); }

void FileChunkReaderC::source_seek(uint64_t position) { std::fseek(m_pFile, static_cast<long>(position), SEEK_SET); }

uint64_t FileChunkReaderC::source_tell() const { return static_cast<uint64_t>(std::ftell(m_pFile)); }

// ---- memory reader ------------------------------------------------------

uint32_t MemoryChunkReaderC::open_file(const char*, const char*, int) { return STATUS_NOT_OPEN; }

// Drops the memory pointers; nothing is freed here.
uint32_t MemoryChunkReaderC::close() {
  m_pMemoryBegin = m_pMemoryEnd = m_pCursor = nullptr;
  refresh_window();
  return STATUS_OK;
}

// Null data gives an empty range and fails the signature check; on success the cursor starts after
// the signature.
uint32_t MemoryChunkReaderC::open_memory(const void* data, size_t size, const char* signature,
                                         int signature_length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_pMemoryBegin = bytes;
  m_pMemoryEnd = bytes ? bytes + size : nullptr;
  m_pCursor = bytes;
  reset_state();
  const size_t want = static_cast<size_t>(std::max(signature_length, 0));
  const bool match = bytes && want <= size && std::memcmp(bytes, signature, want) == 0;
  if (!match) {
    close();
    return STATUS_WRONG_FORMAT;
  }
  m_pCursor = bytes + want;
  return STATUS_OK;
}

// Copies only what is left; the shorter count lets read record a read error.
size_t MemoryChunkReaderC::source_read(void* destination, size_t n) {
  const size_t copied = std::min(n, static_cast<size_t>(m_pMemoryEnd - m_pCursor));
  if (copied) std::memcpy(destination, m_pCursor, copied);
  m_pCursor += copied;
  return copied;
}

// Clamped so the cursor never moves past the data end.
void MemoryChunkReaderC::source_seek(uint64_t position) {
  m_pCursor = m_pMemoryBegin + std::min(position, source_data_end());
}
