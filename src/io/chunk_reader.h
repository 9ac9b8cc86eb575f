#pragma once
// Readers of the nested chunk format.
//
// Data: a signature, then chunks of {id u32, version u32, size u32 (header
// included), payload}, all little-endian. A loader opens a chunk with
// begin_chunk, reads the fields it knows, and ends it with end_chunk, which
// always leaves the position at the chunk's recorded end, so unread bytes and
// unknown chunks are skipped.
//
// Status is sticky: after a short read (STATUS_READ_ERROR) or after the end of
// the data (STATUS_END) every operation returns it without touching the data.
// A chunk header whose size is below 12 or whose end lies past its parent or
// past the data is a read error, so corrupt sizes can never move the position
// backwards or outside the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/status.h"

class BackgroundWorkC;
class ClassRegistryC;

class ChunkReaderC {
 public:
  explicit ChunkReaderC(ClassRegistryC* context = nullptr);
  virtual ~ChunkReaderC();
  ChunkReaderC(const ChunkReaderC&) = delete;
  ChunkReaderC& operator=(const ChunkReaderC&) = delete;

  // Opens a disk file and checks its first `signature_length` bytes.
  // STATUS_NOT_OPEN when already open or unopenable; STATUS_WRONG_FORMAT (and
  // closed again) on a mismatch.
  virtual uint32_t open_file(const char* path, const char* signature, int signature_length);
  virtual uint32_t close();
  virtual uint32_t begin_chunk();
  // Of the innermost open chunk; 0 when none is open.
  virtual uint32_t get_chunk_id() const;
  virtual uint32_t get_chunk_version() const;
  virtual uint32_t get_chunk_size() const;  // payload bytes, header excluded
  virtual int get_depth() const;
  virtual uint32_t skip_chunk();
  virtual uint32_t end_chunk();
  // Exactly n bytes or a sticky STATUS_READ_ERROR. Reads are not limited to
  // the open chunk; loaders read only the fields they know it holds.
  virtual uint32_t read(void* destination, size_t n);
  // u16 length, then the bytes; the result never holds more than the data did.
  virtual uint32_t read_string(std::string& destination);
  virtual uint32_t get_status() const;
  // File-handle patches: slots that receive the imported file of `file_index`
  // once the file list is complete.
  virtual void add_file_patch(void** slot, int file_index);
  virtual int get_file_patch_count() const;
  virtual void** get_file_patch_slot(int i) const;
  virtual int get_file_patch_index(int i) const;
  virtual ClassRegistryC* get_context() const;
  // Human-readable load errors in the order added; they live with the reader.
  virtual int get_error_count() const;
  virtual const char* get_error(int i) const;
  virtual void add_error(const char* text);
  // Progress of a file load; both are 0 for a memory reader.
  virtual int get_data_size() const;
  virtual int get_position() const;

  // Where the load read through this reader may hand work to run beside it;
  // null (the default): loaders do their work at once.
  BackgroundWorkC* get_background_work() const { return m_pBackgroundWork; }
  void set_background_work(BackgroundWorkC* work) { m_pBackgroundWork = work; }

  // Fixed-size destination: stores at most capacity - 1 bytes and a
  // terminator, consuming the whole stored string either way.
  uint32_t read_string(char* destination, size_t capacity);

  // Little-endian fields.
  uint32_t read_u8(uint8_t& v) { return read_fixed(&v, 1); }
  uint32_t read_bool(bool& v);
  uint32_t read_u32(uint32_t& v) { return read_fixed(&v, 4); }
  uint32_t read_i32(int32_t& v) { return read_fixed(&v, 4); }
  uint32_t read_f32(float& v) { return read_fixed(&v, 4); }

 protected:
  struct ChunkRecordC {
    uint32_t m_ui32Id;
    uint32_t m_ui32Version;
    uint32_t m_ui32PayloadSize;
    uint64_t m_ui64End;  // position after the header plus the payload size
  };

  // The source, as the shared logic above sees it.
  virtual bool source_open() const = 0;
  virtual bool source_at_end() const = 0;  // no room left for a chunk header
  virtual size_t source_read(void* destination, size_t n) = 0;  // bytes actually copied
  virtual void source_seek(uint64_t position) = 0;
  virtual uint64_t source_tell() const = 0;
  virtual uint64_t source_data_end() const = 0;  // a chunk ending here ends the data
  virtual uint64_t source_limit() const = 0;     // no chunk may end past this
  // Forgets the open chunks, the status and the side lists of a previous use.
  void reset_state();
  // Sets the status; every change of status or of the open chunks goes
  // through here or refresh_window, so the fast window never outlives the
  // state that allowed it.
  void set_status(uint32_t status) {
    m_ui32Status = status;
    refresh_window();
  }
  void refresh_window() { m_pFastEnd = m_ui32Status == STATUS_OK && !m_rStack.empty() ? m_pMemoryEnd : m_pMemoryBegin; }

  // A source held in memory shares its bytes and its position (the cursor)
  // with the fixed-size reads, which then copy in place instead of taking two
  // virtual calls per field. Null for other sources. [m_pCursor, m_pFastEnd)
  // is what may be read that way: empty whenever read() would refuse.
  const uint8_t* m_pMemoryBegin = nullptr;
  const uint8_t* m_pMemoryEnd = nullptr;
  const uint8_t* m_pCursor = nullptr;

 private:
  // Empty reads take the checked path: they report the status, and may
  // come with a null destination.
  uint32_t read_fixed(void* destination, size_t n) {
    if (n != 0 && m_pFastEnd - m_pCursor >= static_cast<std::ptrdiff_t>(n)) {
      std::memcpy(destination, m_pCursor, n);
      m_pCursor += n;
      return STATUS_OK;
    }
    return read(destination, n);
  }
  uint32_t skip_bytes(size_t n);

  uint32_t m_ui32Status = STATUS_OK;
  const uint8_t* m_pFastEnd = nullptr;

  std::vector<ChunkRecordC> m_rStack;
  struct FilePatchC {
    int m_i32FileIndex;
    void** m_ppSlot;
  };
  std::vector<FilePatchC> m_rFilePatches;
  std::vector<std::string> m_rErrors;
  ClassRegistryC* m_pContext;
  BackgroundWorkC* m_pBackgroundWork = nullptr;
};

class FileChunkReaderC : public ChunkReaderC {
 public:
  explicit FileChunkReaderC(ClassRegistryC* context = nullptr) : ChunkReaderC(context) {}
  ~FileChunkReaderC() override;

  uint32_t open_file(const char* path, const char* signature, int signature_length) override;
  uint32_t close() override;
  int get_data_size() const override;
  int get_position() const override;

 protected:
  bool source_open() const override { return m_pFile != nullptr; }
  bool source_at_end() const override;
  size_t source_read(void* destination, size_t n) override;
  void source_seek(uint64_t position) override;
  uint64_t source_tell() const override;
  uint64_t source_data_end() const override { return m_ui64FileSize; }
  uint64_t source_limit() const override { return m_ui64FileSize; }

 private:
  FILE* m_pFile = nullptr;
  uint64_t m_ui64FileSize = 0;
};

// Reads a block in place; the block is never copied and must outlive the reader.
class MemoryChunkReaderC : public ChunkReaderC {
 public:
  explicit MemoryChunkReaderC(ClassRegistryC* context = nullptr) : ChunkReaderC(context) {}

  // Not for memory readers: always STATUS_NOT_OPEN.
  uint32_t open_file(const char* path, const char* signature, int signature_length) override;
  uint32_t close() override;
  // STATUS_WRONG_FORMAT (and closed again) on a signature mismatch.
  virtual uint32_t open_memory(const void* data, size_t size, const char* signature, int signature_length);

 protected:
  bool source_open() const override { return m_pMemoryBegin != nullptr; }
  bool source_at_end() const override { return source_tell() + 1 >= size(); }
  size_t source_read(void* destination, size_t n) override;
  void source_seek(uint64_t position) override;
  uint64_t source_tell() const override { return static_cast<uint64_t>(m_pCursor - m_pMemoryBegin); }
  // The last byte is the end mark: positions are clamped to size - 1.
  uint64_t source_data_end() const override { return size() == 0 ? 0 : size() - 1; }
  uint64_t source_limit() const override { return size(); }

 private:
  uint64_t size() const { return static_cast<uint64_t>(m_pMemoryEnd - m_pMemoryBegin); }
};
