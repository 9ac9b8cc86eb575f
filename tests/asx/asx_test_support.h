#pragma once
// Chunk plumbing for the scene tests: what a save writes, and loading
// hand-built or saved chunks the way an owner does (inside a chunk it opened,
// behind the project signature).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "support/byte_builder.h"

template <class T>
std::vector<uint8_t> asx_saved_bytes(T&& object) {
  MemoryChunkWriterC writer;
  EXPECT_EQ(object.save(&writer), STATUS_OK);
  return writer.get_data();
}

class AsxChunkSourceC {
 public:
  explicit AsxChunkSourceC(const std::vector<uint8_t>& chunks) {
    ByteBuilderC inner;
    inner.raw(chunks.data(), chunks.size());
    m_rBytes = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
  }
  explicit AsxChunkSourceC(const ByteBuilderC& chunks) : AsxChunkSourceC(chunks.bytes()) {}

  template <class T>
  uint32_t load(T& object) {
    EXPECT_EQ(m_rReader.open_memory(m_rBytes.data(), m_rBytes.size(), "TORVA|KALINDRO", 14), STATUS_OK);
    EXPECT_EQ(m_rReader.begin_chunk(), STATUS_OK);
    const uint32_t status = object.load(&m_rReader);
    m_rReader.end_chunk();
    return status;
  }
  ChunkReaderC& reader() { return m_rReader; }

 private:
  std::vector<uint8_t> m_rBytes;
  MemoryChunkReaderC m_rReader;
};
