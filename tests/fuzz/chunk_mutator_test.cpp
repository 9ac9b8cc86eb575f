// The fuzzers' chunk-tree mutator: what it writes stays a chunk tree behind
// the input's signature and within the size allowed, and over many seeds it
// makes the structural changes it exists for (a repeated chunk among them).
#include "chunk_mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/byte_builder.h"

namespace {

size_t keep_bytes(uint8_t*, size_t size, size_t) { return size; }

// Chunk ids of the top level and one level down, in order.
std::vector<uint32_t> top_ids(const std::vector<uint8_t>& bytes, size_t signature) {
  std::vector<uint32_t> ids;
  for (size_t at = signature; at + 12 <= bytes.size();) {
    uint32_t id, size;
    std::memcpy(&id, &bytes[at], 4);
    std::memcpy(&size, &bytes[at + 8], 4);
    if (size < 12 || size > bytes.size() - at) break;
    ids.push_back(id);
    at += size;
  }
  return ids;
}

TEST(ChunkMutator, MutatesTheTreeWithinItsLimits) {
  const std::vector<uint8_t> input =
      ByteBuilderC()
          .signature()
          .chunk(0x1000, 1, ByteBuilderC().chunk(0x3000, 2, ByteBuilderC().u16(1).i32(0)))
          .chunk(0x2000, 1, ByteBuilderC().u32(7))
          .bytes();
  const size_t max_size = 4096;
  bool repeated = false, reordered = false;
  for (unsigned int seed = 0; seed < 500; ++seed) {
    std::vector<uint8_t> data = input;
    data.resize(max_size);
    const size_t made = chunk_mutate(data.data(), input.size(), max_size, seed, keep_bytes);
    ASSERT_LE(made, max_size);
    data.resize(made);
    ASSERT_GE(made, 14u);
    EXPECT_EQ(std::memcmp(data.data(), "TORVA|KALINDRO", 14), 0) << seed;
    const std::vector<uint32_t> ids = top_ids(data, 14);
    if (ids.size() >= 2 && ids[0] == ids[1]) repeated = true;
    if (ids.size() == 2 && ids[0] == 0x2000 && ids[1] == 0x1000) reordered = true;
  }
  EXPECT_TRUE(repeated);
  EXPECT_TRUE(reordered);
}

TEST(ChunkMutator, CrossOverSplicesAChunkOfTheOther) {
  const std::vector<uint8_t> a = ByteBuilderC().signature().chunk(0x1000, 1, ByteBuilderC().u32(1)).bytes();
  const std::vector<uint8_t> b = ByteBuilderC().signature().chunk(0x5000, 1, ByteBuilderC().u32(2)).bytes();
  std::vector<uint8_t> out(1024);
  const size_t made = chunk_cross_over(a.data(), a.size(), b.data(), b.size(), out.data(), out.size(), 1);
  out.resize(made);
  std::vector<uint32_t> ids = top_ids(out, 14);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x1000, 0x5000}));
}

}  // namespace
