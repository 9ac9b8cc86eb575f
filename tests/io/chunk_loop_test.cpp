/*
 * Tests read_chunks, the loop that walks the sibling chunks at the reader's current depth and
 * hands each one to a handler. It takes either a table of entries (id, accepted versions, handler,
 * optional CHUNK_REPEATS) or a single handler that receives the id and version. Handlers read the
 * payload through the same reader the loop uses, so they share its position. The cases cover
 * dispatch and skipping, read-once repeats, nesting, handler results and errors raised by the loop
 * itself.
 */
#include "io/chunk_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/byte_builder.h"

namespace {

class ChunkLoopTest : public ::testing::Test {
 protected:
  // Builds the bytes and opens the memory reader on them. A failing ASSERT here returns only from
  // this helper, not from the calling test.
  void open(const ByteBuilderC& b) {
    // The bytes are kept in a member so the buffer stays alive while the reader points into it.
    m_rBytes = b.bytes();
    // 14 is the length passed with PROJECT_SIGNATURE.
    ASSERT_EQ(m_rReader.open_memory(m_rBytes.data(), m_rBytes.size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  }
  std::vector<uint8_t> m_rBytes;
  MemoryChunkReaderC m_rReader;
};

TEST_F(ChunkLoopTest, DispatchesKnownIdsAndVersionsAndSkipsTheRest) {
  // Trace: 0x1000 v1 reads 10. 0x9999 has no entry and is skipped. 0x2000 v3 is not in {1, 2} and
  // is skipped. 0x2000 v2 reads 20 + 2 = 22. So seen is {10, 22}.
  open(ByteBuilderC()
           .signature()
           .chunk(0x1000, 1, ByteBuilderC().u32(10))
           .chunk(0x9999, 1, ByteBuilderC().u32(99))   // unknown id
           .chunk(0x2000, 3, ByteBuilderC().u32(30))   // unknown version
           .chunk(0x2000, 2, ByteBuilderC().u32(20)));
  std::vector<uint32_t> seen;
  // The version a chunk was written with reaches its handler, which the 0x2000 entry adds to the
  // value.
  const uint32_t status = read_chunks(&m_rReader, {
      {0x1000, {1}, [&](uint32_t) { uint32_t v; m_rReader.read_u32(v); seen.push_back(v); return STATUS_OK; }},
      {0x2000, {1, 2}, [&](uint32_t ver) { uint32_t v; m_rReader.read_u32(v); seen.push_back(v + ver); return STATUS_OK; }},
  });
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(seen, (std::vector<uint32_t>{10, 22}));
}

// A listed chunk that is not one of a list is read once: its repeats are
// skipped (a loader sizes lists and registers file-patch slots from it), but
// only repeats of a version it reads; ids not listed are skipped anyway.
TEST_F(ChunkLoopTest, RepeatedChunksAreReadOnceUnlessMarkedAsAList) {
  struct CaseC {
    const char* m_sName;
    // Each pair is written as one chunk with version 1 and a u32 payload.
    std::vector<std::pair<uint32_t, uint32_t>> m_rChunks;  // id, value
    std::vector<uint32_t> m_rExpected;
  };
  const CaseC cases[] = {
      {"once, repeated: the first wins", {{0x1000, 1}, {0x1000, 2}, {0x1000, 3}}, {1}},
      {"list, repeated: each read", {{0x2000, 1}, {0x2000, 2}}, {1001, 1002}},
      {"once between list chunks", {{0x2000, 1}, {0x1000, 5}, {0x2000, 2}, {0x1000, 6}}, {1001, 5, 1002}},
  };
  for (const CaseC& c : cases) {
    ByteBuilderC b;
    b.signature();
    for (const auto& [id, value] : c.m_rChunks) b.chunk(id, 1, ByteBuilderC().u32(value));
    open(b);
    std::vector<uint32_t> seen;
    // The inner lambda captures plus by value because the outer parameter is gone once read_plus
    // returns; capturing it by reference would leave the handler reading a dead variable.
    const auto read_plus = [&](uint32_t plus) {
      return [&, plus](uint32_t) {
        uint32_t v;
        m_rReader.read_u32(v);
        seen.push_back(v + plus);
        return STATUS_OK;
      };
    };
    // Adding 0 or 1000 shows which entry read each value. In the last case: 1001, then 5, then
    // 1002, and the second 0x1000 (value 6) is skipped.
    const auto once = read_plus(0);
    const auto list = read_plus(1000);
    // Only the 0x2000 entry carries CHUNK_REPEATS.
    EXPECT_EQ(read_chunks(&m_rReader, {{0x1000, {1}, once}, {0x2000, {1}, list, CHUNK_REPEATS}}), STATUS_OK)
        << c.m_sName;
    EXPECT_EQ(seen, c.m_rExpected) << c.m_sName;
  }
}

TEST_F(ChunkLoopTest, NestedLoopsEndAtTheirParent) {
  // The first parent holds two id-1 children and the second holds one.
  const ByteBuilderC inner = ByteBuilderC().chunk(1, 1, ByteBuilderC().u32(1)).chunk(1, 1, ByteBuilderC().u32(2));
  open(ByteBuilderC().signature().chunk(0x1000, 1, inner).chunk(0x1000, 1, ByteBuilderC().chunk(1, 1, ByteBuilderC().u32(3))));
  std::vector<uint32_t> seen;
  int parents = 0;
  auto read_leaf = [&](uint32_t) { uint32_t v; m_rReader.read_u32(v); seen.push_back(v); return STATUS_OK; };
  // The inner read_chunks must return STATUS_OK at its parent's end rather than at the end of the
  // data; otherwise the outer loop would stop after one parent and parents would be 1.
  const uint32_t status = read_chunks(&m_rReader, {
      {0x1000, {1}, [&](uint32_t) { ++parents; return read_chunks(&m_rReader, {{1, {1}, read_leaf, CHUNK_REPEATS}}); },
       CHUNK_REPEATS},
  });
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(parents, 2);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
}

// Chunk 3 is never handed to the handler, the handler's status comes back unchanged, and depth 0
// shows the loop left no chunk open on the way out.
TEST_F(ChunkLoopTest, HandlerErrorAbandonsTheLoadWithBalancedDepth) {
  open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC()).chunk(2, 1, ByteBuilderC()).chunk(3, 1, ByteBuilderC()));
  std::vector<uint32_t> seen;
  const uint32_t status = read_chunks(&m_rReader, [&](uint32_t id, uint32_t) {
    seen.push_back(id);
    return id == 2 ? STATUS_READ_ERROR : STATUS_OK;
  });
  EXPECT_EQ(status, STATUS_READ_ERROR);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(m_rReader.get_depth(), 0);
}

// STATUS_END from a handler does not stop the loop: both chunks are handled and the loop still
// returns STATUS_OK.
TEST_F(ChunkLoopTest, HandlerEndCountsAsSuccess) {
  open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC()).chunk(2, 1, ByteBuilderC()));
  int calls = 0;
  EXPECT_EQ(read_chunks(&m_rReader, [&](uint32_t, uint32_t) { ++calls; return STATUS_END; }), STATUS_OK);
  EXPECT_EQ(calls, 2);
}

TEST_F(ChunkLoopTest, LoopErrorsArePassedUp) {
  // A chunk size of 4, below the 12-byte header, fails in begin_chunk. A file holding only the
  // signature reaches the memory reader's end mark and returns STATUS_EOF.
  open(ByteBuilderC().signature().header(1, 1, 4));
  EXPECT_EQ(read_chunks(&m_rReader, [](uint32_t, uint32_t) { return STATUS_OK; }), STATUS_READ_ERROR);
  open(ByteBuilderC().signature());
  EXPECT_EQ(read_chunks(&m_rReader, [](uint32_t, uint32_t) { return STATUS_OK; }), STATUS_EOF);
}

}  // namespace
