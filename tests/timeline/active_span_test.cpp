/*
 * Tests for ActiveSpanC, a sorted list of time keys plus an offset. Keys are stored relative to
 * the offset, while add_key, find_key, move_key and get_key_time take absolute times. Consecutive
 * key pairs open and close active intervals. The tests also cover the undo hook, deep copies
 * versus shared undo copies, and chunked save and load with version handling.
 */
#include "timeline/active_span.h"

#include <gtest/gtest.h>

#include "support/recording_undo.h"

#include <vector>

#include "io/chunk_writer.h"
#include "timeline/time_key.h"
#include "timeline_bytes.h"

namespace {

// Collects the stored relative key times in index order, so comparing vectors checks both the
// values and the sort order.
std::vector<int32_t> key_times(const ActiveSpanC& span) {
  std::vector<int32_t> times;
  for (int i = 0; i < span.get_key_count(); ++i) times.push_back(span.get_key(i)->get_time());
  return times;
}

// Keys are given relative to the offset.
void fill(ActiveSpanC& span, int32_t offset, std::initializer_list<int32_t> keys) {
  // Keys are added while the offset is still at its default, so they are stored exactly as given.
  // set_offset then shifts the whole span without rewriting the keys: with offset 24832, key 0 is
  // active from 24832.
  for (int32_t k : keys) span.add_key(k);
  span.set_offset(offset);
}

// One row of the activity table: the offset and relative keys to build, an absolute time to probe,
// and the expected answer.
struct ActivityCaseC {
  const char* m_sWhat;
  int32_t m_i32Offset;
  std::initializer_list<int32_t> m_rKeys;
  int32_t m_i32Time;
  bool m_bActive;
};

TEST(ActiveSpan, IsActiveInsideKeyPairsOnly) {
  // Each key pair (k0, k1) makes [offset+k0, offset+k1) active. With offset 24832 and keys 0 and
  // 8704, ticks 24832 through 33535 are active. A trailing odd key opens nothing.
  const ActivityCaseC cases[] = {
      {"one pair, first tick", 0, {0, 27264}, 0, true},
      {"one pair, last tick", 0, {0, 27264}, 27263, true},
      {"one pair, closing key", 0, {0, 27264}, 27264, false},
      {"one pair, before", 0, {0, 27264}, -1, false},
      {"unpaired third key opens nothing", 0, {0, 100, 200}, 99, true},
      {"between close and unpaired key", 0, {0, 100, 200}, 150, false},
      {"at the unpaired key", 0, {0, 100, 200}, 200, false},
      {"after the unpaired key", 0, {0, 100, 200}, 5000, false},
      {"offset, before", 24832, {0, 8704}, 24831, false},
      {"offset, first tick", 24832, {0, 8704}, 24832, true},
      {"offset, last tick", 24832, {0, 8704}, 33535, true},
      {"offset, closing", 24832, {0, 8704}, 33536, false},
      {"second pair", 0, {0, 10, 20, 30}, 25, true},
      {"gap between pairs", 0, {0, 10, 20, 30}, 15, false},
      {"no keys", 0, {}, 0, false},
      {"no keys, offset", -5, {}, -5, false},
  };
  for (const ActivityCaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    ActiveSpanC span;
    fill(span, c.m_i32Offset, c.m_rKeys);
    EXPECT_EQ(span.is_active(c.m_i32Time), c.m_bActive);
  }
}

TEST(ActiveSpan, KeyOperationsWorkInAbsoluteTime) {
  ActiveSpanC span;
  span.set_offset(1000);
  // Absolute 1500 with offset 1000 is stored as 500. The later add at 1200 (relative 200) sorts
  // before it, at index 0.
  TimeKeyC* late = span.add_key(1500);
  TimeKeyC* early = span.add_key(1200);
  EXPECT_EQ(late->get_time(), 500);
  EXPECT_EQ(key_times(span), (std::vector<int32_t>{200, 500}));
  EXPECT_EQ(span.get_key_time(1), 1500);
  EXPECT_EQ(span.find_key(1500), late);
  EXPECT_EQ(span.find_key(500), nullptr);

  // Index 1 (relative 500) moved to absolute 900 becomes relative -100 and re-sorts to index 0.
  // The key objects keep their identity; only their indices swap.
  span.move_key(1, 900);  // the later key moves before the other
  EXPECT_EQ(key_times(span), (std::vector<int32_t>{-100, 200}));
  EXPECT_EQ(span.get_key(0), late);
  EXPECT_EQ(span.get_key(1), early);

  span.delete_key(0);
  EXPECT_EQ(span.get_key_count(), 1);
  EXPECT_EQ(span.get_key(0), early);
  // get_key past the end returns null rather than failing, and delete_key with an out-of-range
  // index changes nothing.
  EXPECT_EQ(span.get_key(1), nullptr);
  span.delete_key(5);  // ignored
  EXPECT_EQ(span.get_key_count(), 1);
}

TEST(ActiveSpan, UndoRecorderHearsOfCreatedAndTakesRemovedKeys) {
  RecordingUndoC recorder;
  ActiveSpanC span;
  // With the recorder hooked in, each added key is reported as created. A deleted key is handed to
  // the recorder instead of destroyed, so its pointer and time stay readable.
  span.set_undo_quiet(&recorder);
  TimeKeyC* key = span.add_key(40);
  span.add_key(80);
  EXPECT_EQ(recorder.m_rCreated.size(), 2u);
  EXPECT_EQ(recorder.m_rCreated[0], key);
  span.delete_key(0);
  ASSERT_EQ(recorder.m_rRemoved.size(), 1u);
  EXPECT_EQ(recorder.m_rRemoved[0], key);  // still alive: the recorder owns it now
  EXPECT_EQ(static_cast<TimeKeyC*>(recorder.m_rRemoved[0])->get_time(), 40);
}

TEST(ActiveSpan, CopiesAreDeepUndoCopiesShare) {
  ActiveSpanC span;
  fill(span, 300, {0, 64});
  // clone gives the copy keys of its own. clone_for_undo shares the very same key objects and
  // remembers the span it came from.
  auto* copy = static_cast<ActiveSpanC*>(span.clone());
  auto* snapshot = static_cast<ActiveSpanC*>(span.clone_for_undo());
  EXPECT_EQ(copy->get_offset(), 300);
  EXPECT_EQ(key_times(*copy), (std::vector<int32_t>{0, 64}));
  EXPECT_NE(copy->get_key(0), span.get_key(0));
  EXPECT_EQ(snapshot->get_key(0), span.get_key(0));
  EXPECT_EQ(snapshot->get_undo_source(), &span);
  // Absolute 364 minus the copy's offset 300 gives relative 64. The original's first key stays at
  // 0.
  copy->move_key(0, 364);  // 64 relative: a copy's keys are its own
  EXPECT_EQ(span.get_key(0)->get_time(), 0);
  copy->release();
  snapshot->release();  // releases none of the shared keys
  EXPECT_EQ(key_times(span), (std::vector<int32_t>{0, 64}));
}

TEST(ActiveSpan, SavesOffsetChunkThenOneChunkPerKeyWithBitZeroCleared) {
  ActiveSpanC span;
  fill(span, -256, {0, 8704});
  // Flags 0x03 are saved as 0x02 because save clears bit 0. 0xfe already has bit 0 clear and is
  // saved unchanged.
  span.get_key(0)->set_key_flags(0x03);
  span.get_key(1)->set_key_flags(0xfe);
  MemoryChunkWriterC writer;
  ASSERT_EQ(span.save(&writer), STATUS_OK);
  EXPECT_EQ(writer.get_data(), span_bytes(-256, {{0, 0x02}, {8704, 0xfe}}).bytes());

  ActiveSpanC loaded;
  MemoryChunkReaderC reader;
  // The raw saved bytes are wrapped in a project chunk so load reads them as its nested payload.
  const auto bytes = in_project_chunk(ByteBuilderC().raw(writer.get_data().data(), writer.get_data().size()));
  ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return loaded.load(r); }), STATUS_OK);
  EXPECT_EQ(loaded.get_offset(), -256);
  EXPECT_EQ(key_times(loaded), (std::vector<int32_t>{0, 8704}));
  EXPECT_EQ(loaded.get_key(0)->get_key_flags(), 0x02);
}

TEST(ActiveSpan, LoadsOlderVersionsSkipsUnknownOnesAndSorts) {
  // Chunk 0x1000 carries the offset and each 0x2000 chunk carries one key. Keys arrive as 200,
  // then the format-1 key, then 100, and are sorted after loading. The format-1 key ends up as the
  // key at 0 with flags 0x04.
  const ByteBuilderC payload =
      ByteBuilderC()
          .chunk(0x2000, 2, ByteBuilderC().u8(2).u32(200).u8(0))
          .chunk(0x1000, 1, ByteBuilderC().u32(24832).u32(0xdeadbeef))                 // v1: 4 trailing bytes ignored
          .chunk(0x2000, 1, ByteBuilderC().u8(1).u8(2).u32(7).u32(8).u32(0).u8(0x04))  // key format 1
          .chunk(0x1000, 3, ByteBuilderC().u32(99))                                    // unknown version
          .chunk(0x2000, 3, ByteBuilderC().u8(2).u32(50).u8(0))                        // unknown version
          .chunk(0x7777, 2, ByteBuilderC().u32(1))                                     // unknown id
          .chunk(0x2000, 2, ByteBuilderC().u8(2).u32(100).u8(0));
  ActiveSpanC span;
  MemoryChunkReaderC reader;
  const auto bytes = in_project_chunk(payload);
  ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return span.load(r); }), STATUS_OK);
  EXPECT_EQ(span.get_offset(), 24832);
  EXPECT_EQ(key_times(span), (std::vector<int32_t>{0, 100, 200}));
  EXPECT_EQ(span.get_key(0)->get_key_flags(), 0x04);
  // The offset from the version-1 chunk applies, so keys 0 and 100 make 24832 through 24931
  // active.
  EXPECT_TRUE(span.is_active(24832 + 99));
  EXPECT_FALSE(span.is_active(24832 + 100));
}

TEST(ActiveSpan, DamagedKeyChunkGivesAReadError) {
  // The key chunk claims more bytes than its parent holds.
  const ByteBuilderC payload = ByteBuilderC().chunk(0x1000, 2, ByteBuilderC().u32(5)).header(0x2000, 2, 64).u8(2);
  ActiveSpanC span;
  MemoryChunkReaderC reader;
  const auto bytes = in_project_chunk(payload);
  EXPECT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return span.load(r); }), STATUS_READ_ERROR);
  // The offset chunk read before the damaged one stays applied, and no partial key is added.
  EXPECT_EQ(span.get_offset(), 5);
  EXPECT_EQ(span.get_key_count(), 0);
}

}  // namespace
