#pragma once
// What the importer tests share: an importable loaded from its stored chunks
// (inside an owner's chunk behind the project signature, as a project holds
// them), saved back, and the stored chunks of a picture file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/background_work.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"

// `work`: the background work the reader offers the loader (none by default).
inline uint32_t load_from(ImportableC& importable, const std::vector<uint8_t>& chunks,
                          BackgroundWorkC* work = nullptr) {
  ByteBuilderC inner;
  inner.raw(chunks.data(), chunks.size());
  const std::vector<uint8_t> bytes = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
  MemoryChunkReaderC reader;
  reader.set_background_work(work);
  EXPECT_EQ(reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), STATUS_OK);
  EXPECT_EQ(reader.begin_chunk(), STATUS_OK);
  const uint32_t status = importable.load(&reader);
  reader.end_chunk();
  return status;
}

inline std::vector<uint8_t> saved(ImportableC& importable) {
  MemoryChunkWriterC writer;
  EXPECT_EQ(importable.save(&writer), STATUS_OK);
  return writer.get_data();
}

// The chunks of a stored picture: its file name, settings version 1 and the
// file's bytes.
inline std::vector<uint8_t> stored_picture_chunks(const std::string& name, const std::vector<uint8_t>& file) {
  ByteBuilderC data;
  data.u32(static_cast<uint32_t>(file.size())).raw(file.data(), file.size());
  return ByteBuilderC()
      .chunk(0x1000, 1, ByteBuilderC().str(name))
      .chunk(0x2000, 1, ByteBuilderC().u8(1))
      .chunk(0x3000, 1, data)
      .bytes();
}
