#pragma once
// Writers of the nested chunk format. begin_chunk writes a header with a
// placeholder size; end_chunk patches in the whole chunk's size (header
// included). Every save operation writes exactly what its load reads.
// Status is sticky: after a failed write every operation returns it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/status.h"

class ChunkWriterC {
 public:
  virtual ~ChunkWriterC();

  virtual uint32_t begin_chunk(uint32_t id, uint32_t version);
  // STATUS_NOT_OPEN when no chunk is open.
  virtual uint32_t end_chunk();
  virtual uint32_t write(const void* source, size_t n);
  // u16 length, then the bytes; text longer than 65535 bytes is cut.
  virtual uint32_t write_string(std::string_view text);

  // Cuts the text to `max_length` bytes first (names and paths: 255).
  uint32_t write_string(std::string_view text, size_t max_length);
  uint32_t write_u8(uint8_t v) { return write(&v, 1); }
  uint32_t write_bool(bool v) { return write_u8(v ? 1 : 0); }
  uint32_t write_u32(uint32_t v) { return write(&v, 4); }
  uint32_t write_i32(int32_t v) { return write(&v, 4); }
  uint32_t write_f32(float v) { return write(&v, 4); }

  uint32_t get_status() const { return m_ui32Status; }
  int get_depth() const { return static_cast<int>(m_rOpen.size()); }

 protected:
  // The sink: append bytes, and overwrite four already written bytes.
  virtual bool sink_append(const void* source, size_t n) = 0;
  virtual bool sink_patch(uint64_t position, uint32_t value) = 0;
  virtual uint64_t sink_size() const = 0;

  uint32_t m_ui32Status = STATUS_OK;

 private:
  std::vector<uint64_t> m_rOpen;  // start positions of the open chunks
};

class MemoryChunkWriterC : public ChunkWriterC {
 public:
  const std::vector<uint8_t>& get_data() const { return m_rData; }
  std::vector<uint8_t> take_data() { return std::move(m_rData); }

 protected:
  bool sink_append(const void* source, size_t n) override;
  bool sink_patch(uint64_t position, uint32_t value) override;
  uint64_t sink_size() const override { return m_rData.size(); }

 private:
  std::vector<uint8_t> m_rData;
};

class FileChunkWriterC : public ChunkWriterC {
 public:
  ~FileChunkWriterC() override;
  // Creates (or truncates) the file; STATUS_NOT_OPEN when that fails.
  uint32_t open_file(const char* path);
  // Flushes and closes; STATUS_WRITE_ERROR when anything failed to land.
  uint32_t close();

 protected:
  bool sink_append(const void* source, size_t n) override;
  bool sink_patch(uint64_t position, uint32_t value) override;
  uint64_t sink_size() const override { return m_ui64Size; }

 private:
  FILE* m_pFile = nullptr;
  uint64_t m_ui64Size = 0;
};
