/*
 * Tests the EffectC base through RecordingEffectC: defaults and flag bit operations, reading and
 * writing the base payload of name, flags and time segment against hand-built bytes, cutting long
 * names on save, tolerating a damaged segment, and how clone differs from clone_for_undo. Load and
 * save are called as EffectC::load and EffectC::save, reaching the bare base payload without the
 * recorder's chunk wrapper.
 */
#include "timeline/effect.h"

#include <gtest/gtest.h>

#include <string>

#include "io/chunk_writer.h"
#include "recording_effect.h"
#include "timeline/active_span.h"
#include "timeline/time_key.h"
#include "timeline/timeline_layer.h"
#include "timeline_bytes.h"

namespace {

TEST(EffectBase, DefaultsAndFlagOperations) {
  RecordingEffectC effect;
  EXPECT_STREQ(effect.get_name(), "");
  EXPECT_EQ(effect.get_effect_flags(), 0x24u);
  ASSERT_NE(effect.get_time_segment(), nullptr);
  EXPECT_EQ(effect.get_time_segment()->get_key_count(), 0);
  EXPECT_EQ(effect.get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_EQ(effect.get_parent_layer(), nullptr);
  EXPECT_EQ(effect.get_edit_flag(), 1);
  EXPECT_EQ(effect.param_changed(1, 2, 3), 0);

  // 0x24 | 0x01 = 0x25; clearing 0x04 gives 0x21; toggling 0x30 gives 0x21 ^ 0x30 = 0x11; set
  // replaces all bits.
  effect.add_effect_flags(0x01);
  EXPECT_EQ(effect.get_effect_flags(), 0x25u);
  effect.remove_effect_flags(0x04);
  EXPECT_EQ(effect.get_effect_flags(), 0x21u);
  effect.toggle_effect_flags(0x30);
  EXPECT_EQ(effect.get_effect_flags(), 0x11u);
  effect.set_effect_flags(0x80000000u);
  EXPECT_EQ(effect.get_effect_flags(), 0x80000000u);
}

TEST(EffectBase, BasePayloadReadsNameFlagsAndSegment) {
  ByteBuilderC payload = ByteBuilderC().str("New X-Image").u32(0x81);
  // Key times are relative: key 1 at 17920 with offset 9728 reads back as 27648.
  append(payload, span_bytes(9728, {{0}, {17920}}));
  RecordingEffectC effect;
  MemoryChunkReaderC reader;
  const auto bytes = in_project_chunk(payload);
  ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return effect.EffectC::load(r); }), STATUS_OK);
  EXPECT_STREQ(effect.get_name(), "New X-Image");
  EXPECT_EQ(effect.get_effect_flags(), 0x81u);
  EXPECT_EQ(effect.get_time_segment()->get_offset(), 9728);
  EXPECT_EQ(effect.get_time_segment()->get_key_time(1), 9728 + 17920);

  MemoryChunkWriterC writer;
  ASSERT_EQ(effect.EffectC::save(&writer), STATUS_OK);
  // Saving reproduces the loaded payload byte for byte.
  EXPECT_EQ(writer.get_data(), payload.bytes());
}

TEST(EffectBase, SaveCutsTheNameTo255Bytes) {
  RecordingEffectC effect;
  effect.set_name(std::string(300, 'n').c_str());
  MemoryChunkWriterC writer;
  ASSERT_EQ(effect.EffectC::save(&writer), STATUS_OK);
  // 300 bytes are cut to 255; the flags are the default 0x24 and the empty segment is just its
  // offset chunk.
  ByteBuilderC expected = ByteBuilderC().str(std::string(255, 'n')).u32(0x24);
  append(expected, span_bytes(0, {}));
  EXPECT_EQ(writer.get_data(), expected.bytes());
}

TEST(EffectBase, DamagedSegmentDoesNotFailTheBaseLoad) {
  // Only a lone chunk header follows the flags, where the segment should be.
  ByteBuilderC payload = ByteBuilderC().str("Broken").u32(0x24).header(0x2000, 2, 400);
  RecordingEffectC effect;
  MemoryChunkReaderC reader;
  const auto bytes = in_project_chunk(payload);
  EXPECT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return effect.EffectC::load(r); }), STATUS_OK);
  EXPECT_STREQ(effect.get_name(), "Broken");
  // The reader keeps the error, so the derived effect's own loop still stops.
  EXPECT_EQ(reader.get_status(), STATUS_READ_ERROR);
}

TEST(EffectBase, CopyIsDeepRestoreSharesTheSegment) {
  TimelineLayerC layer;
  RecordingEffectC effect;
  effect.set_name("Original");
  effect.set_effect_flags(0x7);
  effect.get_time_segment()->add_key(10);
  effect.get_time_segment()->add_key(20);
  effect.set_parent_layer(&layer);

  // clone gives a deep copy: its own segment with the same keys, but the same parent layer
  // pointer.
  auto* copy = static_cast<EffectC*>(effect.clone());
  EXPECT_STREQ(copy->get_name(), "Original");
  EXPECT_EQ(copy->get_effect_flags(), 0x7u);
  EXPECT_EQ(copy->get_parent_layer(), &layer);
  EXPECT_NE(copy->get_time_segment(), effect.get_time_segment());
  EXPECT_EQ(copy->get_time_segment()->get_key_time(1), 20);
  copy->release();

  // clone_for_undo shares the segment and remembers its source, so releasing it must not free the
  // segment, which still holds 2 keys after.
  auto* snapshot = static_cast<EffectC*>(effect.clone_for_undo());
  EXPECT_EQ(snapshot->get_undo_source(), &effect);
  EXPECT_EQ(snapshot->get_time_segment(), effect.get_time_segment());
  snapshot->release();  // leaves the shared segment alone
  EXPECT_EQ(effect.get_time_segment()->get_key_count(), 2);

  // Restoring the original from a snapshot keeps its segment working.
  snapshot = static_cast<EffectC*>(effect.clone_for_undo());
  effect.set_name("Renamed");
  effect.restore_from(snapshot);
  EXPECT_STREQ(effect.get_name(), "Original");
  snapshot->release();
  // 15 lies between keys 10 and 20, so the shared segment still works after restore.
  EXPECT_TRUE(effect.get_time_segment()->is_active(15));
}

}  // namespace
