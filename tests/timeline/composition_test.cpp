/*
 * Tests CompositionC load, save, clone and release over the chunk format. Chunk 0x1000 is the
 * header, 0x1001 the extra value, 0x1002 the layout colour, each 0x2000 a layer with its effects
 * and spans, and each 0x3000 a marker. A registry of recording effect classes lets the reader
 * create effects by class id and count how many are alive. The checks cover defaults,
 * order-independent loading, byte-exact round trips, name truncation, marker ordering, effect
 * ordering, containment of missing classes and damaged bytes, and ownership.
 */
#include "timeline/composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/chunk_writer.h"
#include "recording_effect.h"
#include "timeline/active_span.h"
#include "timeline/draw_layers.h"
#include "timeline/timeline_layer.h"
#include "timeline_bytes.h"

namespace {

// Builds an effect chunk for the recorder class. The default span is active from 0 to 40960.
ByteBuilderC recorder(const std::string& name, const ByteBuilderC& span = span_bytes(0, {{0}, {40960}})) {
  return effect_chunk(RECORDER_ID, "Recorder", name, 0x24, span);
}

// Everything a composition stores, with no value at its default, in the
// order and layout a save writes.
ByteBuilderC full_composition() {
  // Header fields in the order the tests read them back: name, width, height, length, beats per
  // minute, units per beat, time param a, time param b.
  ByteBuilderC b;
  b.chunk(0x1000, 1, ByteBuilderC().str("Main Scene").u32(800).u32(600).u32(286720).u32(130).u32(8).u32(5).u32(3));
  b.chunk(0x1001, 1, ByteBuilderC().u32(7));
  b.chunk(0x1002, 1, ByteBuilderC().f32(0.25f).f32(0.5f).f32(0.75f).f32(0.125f));
  // The top layer lists A then B in the file. Because loading puts each effect at the front, the
  // layer reads B, A.
  b.chunk(0x2000, 1,
          layer_bytes("Top", 0x15, span_bytes(0, {{0, 0x02}, {27264}}),
                      {recorder("A", span_bytes(9728, {{0}, {17920}})),
                       effect_chunk(OTHER_RECORDER_ID, "Other Recorder", "B", 0x25, span_bytes(-3, {{5, 0x80}}))}));
  b.chunk(0x2000, 1, layer_bytes("Bottom", 0x14, span_bytes(27264, {{0}, {40960}}), {recorder("C")}));
  b.chunk(0x3000, 1, ByteBuilderC().str("Drop").u32(1024));
  b.chunk(0x3000, 1, ByteBuilderC().str("End").u32(286000));
  return b;
}

// A non-OK save fails the test through EXPECT_EQ but still returns whatever bytes were written.
std::vector<uint8_t> saved(CompositionC& composition) {
  MemoryChunkWriterC writer;
  EXPECT_EQ(composition.save(&writer), STATUS_OK);
  return writer.get_data();
}

class CompositionTest : public ::testing::Test {
 protected:
  // Wraps the payload in a project chunk, keeps the bytes in the fixture, and loads them into the
  // fixture's composition, returning the load status.
  uint32_t load(const ByteBuilderC& payload) {
    m_rBytes = in_project_chunk(payload);
    return load_in_chunk(m_rReader, m_rBytes, [&](ChunkReaderC* r) { return m_rComposition.load(r); });
  }
  std::vector<std::string> effect_names(int layer) const {
    std::vector<std::string> names;
    const TimelineLayerC* l = m_rComposition.get_layer(layer);
    for (int i = 0; i < l->get_effect_count(); ++i) names.emplace_back(l->get_effect(i)->get_name());
    return names;
  }

  RecordingRegistryC m_rClasses;
  std::vector<uint8_t> m_rBytes;
  // Built from the registry so effect chunks can be instantiated. It is declared after m_rClasses,
  // so it is constructed after the registry.
  MemoryChunkReaderC m_rReader{m_rClasses.get()};
  CompositionC m_rComposition;
};

TEST_F(CompositionTest, WithoutHeaderChunkTheDefaultsStay) {
  // Only chunk 0x1001 is present, so every header value keeps its constructor default while extra
  // becomes 9.
  ASSERT_EQ(load(ByteBuilderC().chunk(0x1001, 1, ByteBuilderC().u32(9))), STATUS_OK);
  EXPECT_STREQ(m_rComposition.get_name(), "");
  EXPECT_EQ(m_rComposition.get_width(), 640);
  EXPECT_EQ(m_rComposition.get_height(), 480);
  EXPECT_EQ(m_rComposition.get_beats_per_minute(), 120);
  EXPECT_EQ(m_rComposition.get_units_per_beat(), 4);
  EXPECT_EQ(m_rComposition.get_length(), 20480);
  EXPECT_EQ(m_rComposition.get_time_param_a(), 4);
  EXPECT_EQ(m_rComposition.get_time_param_b(), 2);
  EXPECT_EQ(*m_rComposition.get_layout_color(), RgbaColorC(0, 0, 0, 1));
  EXPECT_EQ(m_rComposition.get_extra(), 9);
  EXPECT_EQ(m_rComposition.get_layer_count(), 0);
}

TEST_F(CompositionTest, ChunksLoadInAnyOrder) {
  ByteBuilderC payload;
  // Markers, layer, colour and extra all come before the header. Each chunk is applied by its id
  // whatever its position, and each loaded layer gets the composition as its parent.
  payload.chunk(0x3000, 1, ByteBuilderC().str("Drop").u32(1024));
  payload.chunk(0x2000, 1, layer_bytes("Only", 0x14, span_bytes(0, {}), {}));
  payload.chunk(0x1002, 1, ByteBuilderC().f32(1.0f).f32(0.5f).f32(0.0f).f32(1.0f));
  payload.chunk(0x1001, 1, ByteBuilderC().u32(3));
  payload.chunk(0x1000, 1,
                ByteBuilderC().str("Main Scene").u32(800).u32(600).u32(286720).u32(130).u32(8).u32(5).u32(6));
  ASSERT_EQ(load(payload), STATUS_OK);
  EXPECT_STREQ(m_rComposition.get_name(), "Main Scene");
  EXPECT_EQ(m_rComposition.get_width(), 800);
  EXPECT_EQ(m_rComposition.get_height(), 600);
  EXPECT_EQ(m_rComposition.get_length(), 286720);
  EXPECT_EQ(m_rComposition.get_beats_per_minute(), 130);
  EXPECT_EQ(m_rComposition.get_units_per_beat(), 8);
  EXPECT_EQ(m_rComposition.get_time_param_a(), 5);
  EXPECT_EQ(m_rComposition.get_time_param_b(), 6);
  EXPECT_EQ(m_rComposition.get_extra(), 3);
  EXPECT_EQ(*m_rComposition.get_layout_color(), RgbaColorC(1.0f, 0.5f, 0.0f, 1.0f));
  ASSERT_EQ(m_rComposition.get_layer_count(), 1);
  EXPECT_STREQ(m_rComposition.get_layer(0)->get_name(), "Only");
  EXPECT_EQ(m_rComposition.get_layer(0)->get_parent(), &m_rComposition);
  EXPECT_EQ(m_rComposition.get_marker_count(), 1);
}

TEST_F(CompositionTest, SaveWritesTheStoredLayoutAndRoundTripsExactly) {
  const ByteBuilderC payload = full_composition();
  ASSERT_EQ(load(payload), STATUS_OK);
  ASSERT_EQ(m_rComposition.get_layer_count(), 2);
  EXPECT_EQ(effect_names(0), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(m_rComposition.get_layer(0)->get_layer_flags(), 0x15u);
  EXPECT_EQ(m_rComposition.get_layer(1)->get_time_segment()->get_offset(), 27264);

  const std::vector<uint8_t> first = saved(m_rComposition);
  // The save equals the input byte for byte. Save therefore writes the chunks in this order and
  // keeps every field, including key flags 0x02 and 0x80 and the negative span offset.
  EXPECT_EQ(first, payload.bytes());

  CompositionC again;
  MemoryChunkReaderC reader(m_rClasses.get());
  const auto bytes = in_project_chunk(ByteBuilderC().raw(first.data(), first.size()));
  ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return again.load(r); }), STATUS_OK);
  // Loading the saved bytes again and saving gives the same bytes.
  EXPECT_EQ(saved(again), first);
}

TEST_F(CompositionTest, SaveCutsNamesTo255Bytes) {
  const std::string long_name(300, 'x');
  ByteBuilderC payload;
  payload.chunk(0x1000, 1, ByteBuilderC().str(long_name).u32(640).u32(480).u32(20480).u32(120).u32(4).u32(4).u32(2));
  payload.chunk(0x2000, 1, layer_bytes(long_name, 0x14, span_bytes(0, {}), {}));
  payload.chunk(0x3000, 1, ByteBuilderC().str(long_name).u32(0));
  ASSERT_EQ(load(payload), STATUS_OK);
  // Loading accepts the 300-byte names, but save writes the composition, layer and marker names as
  // at most 255 bytes. Save also writes chunks 0x1001 and 0x1002, which the input lacked, using
  // extra 0 and colour (0, 0, 0, 1).
  const std::string cut(255, 'x');
  ByteBuilderC expected;
  expected.chunk(0x1000, 1, ByteBuilderC().str(cut).u32(640).u32(480).u32(20480).u32(120).u32(4).u32(4).u32(2));
  expected.chunk(0x1001, 1, ByteBuilderC().u32(0));
  expected.chunk(0x1002, 1, ByteBuilderC().f32(0).f32(0).f32(0).f32(1));
  expected.chunk(0x2000, 1, layer_bytes(cut, 0x14, span_bytes(0, {}), {}));
  expected.chunk(0x3000, 1, ByteBuilderC().str(cut).u32(0));
  EXPECT_EQ(saved(m_rComposition), expected.bytes());
}

TEST_F(CompositionTest, MarkersReplaceEqualTimesAndAreSortedAfterLoading) {
  CompositionC composition;
  // set_marker on an existing time replaces that marker's name. A new time is appended unsorted.
  composition.set_marker(300, "x");
  composition.set_marker(100, "y");
  composition.set_marker(300, "z");
  ASSERT_EQ(composition.get_marker_count(), 2);
  EXPECT_EQ(composition.get_marker(0)->m_sName, "y");  // appended, not sorted
  EXPECT_EQ(composition.get_marker(1)->m_sName, "z");

  ByteBuilderC payload;
  payload.chunk(0x3000, 1, ByteBuilderC().str("late").u32(300));
  payload.chunk(0x3000, 1, ByteBuilderC().str("early").u32(100));
  payload.chunk(0x3000, 1, ByteBuilderC().str("later").u32(300));
  // -50 stored as u32 reads back as signed -50. After loading, markers are sorted by time, and the
  // later chunk at 300 ("later") replaces the earlier one.
  payload.chunk(0x3000, 1, ByteBuilderC().str("first").u32(static_cast<uint32_t>(-50)));
  ASSERT_EQ(load(payload), STATUS_OK);
  std::vector<std::pair<int32_t, std::string>> markers;
  for (int i = 0; i < m_rComposition.get_marker_count(); ++i) {
    markers.emplace_back(m_rComposition.get_marker(i)->m_i32Time, m_rComposition.get_marker(i)->m_sName);
  }
  EXPECT_EQ(markers, (std::vector<std::pair<int32_t, std::string>>{{-50, "first"}, {100, "early"}, {300, "later"}}));
}

TEST_F(CompositionTest, EffectsComeToTheFrontAndKeepTheirFileOrderForDrawingAndSaving) {
  const ByteBuilderC layer =
      layer_bytes("L", 0x14, span_bytes(0, {{0}, {100}}), {recorder("A"), recorder("B"), recorder("C")});
  ASSERT_EQ(load(ByteBuilderC().chunk(0x2000, 1, layer)), STATUS_OK);
  // Loading puts each effect at the front, so file order A, B, C becomes index order C, B, A. Each
  // effect points back to its layer.
  EXPECT_EQ(effect_names(0), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(m_rComposition.get_layer(0)->get_effect(1)->get_parent_layer(), m_rComposition.get_layer(0));

  // Drawing goes from the last index to the first, so effects draw in file order A, B, C. All
  // spans start at 0, so each is drawn at time 7.
  draw_layers(m_rComposition, 7, nullptr, nullptr);
  EXPECT_EQ(m_rClasses.log(), (std::vector<DrawRecordC>{{"A", 7}, {"B", 7}, {"C", 7}}));

  MemoryChunkWriterC writer;
  ASSERT_EQ(m_rComposition.get_layer(0)->save(&writer), STATUS_OK);
  // The layer saves its effects in file order again, matching the input bytes.
  EXPECT_EQ(writer.get_data(), layer.bytes());
}

TEST_F(CompositionTest, EffectChunkOfAnotherVersionIsSkipped) {
  const ByteBuilderC layer = layer_bytes(
      "L", 0x14, span_bytes(0, {}),
      {recorder("A"), effect_chunk(RECORDER_ID, "Recorder", "Newer", 0x24, span_bytes(0, {}), 2), recorder("C")});
  ASSERT_EQ(load(ByteBuilderC().chunk(0x2000, 1, layer)), STATUS_OK);
  EXPECT_EQ(effect_names(0), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(m_rReader.get_error_count(), 0);
}

struct MissingClassCaseC {
  const char* m_sWhat;
  ClassKeyC m_rId;
  const char* m_sClassName;
  bool m_bNoRegistry;
  const char* m_sError;
};

// For an unregistered id, a class that creates no effect, or a reader without a registry, the
// layer stops at the failing effect. Earlier effects (A) stay and later ones (C) are lost. The
// next layer and the chunks after the layers still load, and the error text names the effect and
// its class id. Without a registry no effect can be made, so both layers end up empty. Any
// NotAnEffectC that was created is destroyed again.
TEST(CompositionLoad, EffectThatCannotBeCreatedEndsOnlyItsLayer) {
  const MissingClassCaseC cases[] = {
      {"unregistered class", MISSING_ID, "Lost Effect", false,
       "Load Layer: Effect Lost Effect (0x0badc1a5, 0x00000042)cannot be created. Propably missing DLL."},
      {"class that makes no effect", NOT_AN_EFFECT_ID, "Not An Effect", false,
       "Load Layer: Effect Not An Effect (0x7e570000, 0x00000003)cannot be created. Propably missing DLL."},
      {"reader without registry", RECORDER_ID, "Recorder", true,
       "Load Layer: Effect Recorder (0x7e570000, 0x00000001)cannot be created. Propably missing DLL."},
  };
  for (const MissingClassCaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    RecordingRegistryC classes;
    ByteBuilderC payload;
    payload.chunk(0x2000, 1,
                  layer_bytes("First", 0x14, span_bytes(0, {}),
                              {recorder("A"), effect_chunk(c.m_rId, c.m_sClassName, "B", 0x24, span_bytes(0, {})),
                               recorder("C")}));
    payload.chunk(0x2000, 1, layer_bytes("Second", 0x14, span_bytes(0, {}), {recorder("D")}));
    payload.chunk(0x1001, 1, ByteBuilderC().u32(11));
    const auto bytes = in_project_chunk(payload);
    MemoryChunkReaderC reader(c.m_bNoRegistry ? nullptr : classes.get());
    CompositionC composition;
    ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return composition.load(r); }), STATUS_OK);

    ASSERT_EQ(composition.get_layer_count(), 2);
    const TimelineLayerC* first = composition.get_layer(0);
    if (c.m_bNoRegistry) {
      EXPECT_EQ(first->get_effect_count(), 0);
      EXPECT_EQ(composition.get_layer(1)->get_effect_count(), 0);
    } else {
      ASSERT_EQ(first->get_effect_count(), 1);
      EXPECT_STREQ(first->get_effect(0)->get_name(), "A");
      ASSERT_EQ(composition.get_layer(1)->get_effect_count(), 1);
      EXPECT_STREQ(composition.get_layer(1)->get_effect(0)->get_name(), "D");
    }
    EXPECT_EQ(composition.get_extra(), 11);  // chunks after the layers still load
    // At least one error must be recorded; only the first message is compared.
    ASSERT_GE(reader.get_error_count(), 1);
    EXPECT_STREQ(reader.get_error(0), c.m_sError);
    EXPECT_EQ(NotAnEffectC::s_i32Alive, 0);
  }
}

// Loading a lone layer, the same failure comes back as STATUS_READ_ERROR. The name, read before
// the effect, stays; inside a composition load, the status is OK.
TEST(CompositionLoad, LayerLoadReportsTheMissingClass) {
  RecordingRegistryC classes;
  const auto bytes = in_project_chunk(
      layer_bytes("L", 0x14, span_bytes(0, {}), {effect_chunk(MISSING_ID, "Lost", "B", 0x24, span_bytes(0, {}))}));
  MemoryChunkReaderC reader(classes.get());
  TimelineLayerC layer;
  EXPECT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return layer.load(r); }), STATUS_READ_ERROR);
  EXPECT_STREQ(layer.get_name(), "L");
  EXPECT_EQ(layer.get_effect_count(), 0);
  EXPECT_EQ(reader.get_error_count(), 1);
}

TEST(CompositionLoad, TruncatedOrCorruptBytesGiveAStatusNeverACrash) {
  RecordingRegistryC classes;
  const std::vector<uint8_t> whole = full_composition().bytes();
  const int alive_before = RecordingEffectC::s_i32Alive;
  // After any load, partial or failed, the composition is drawn and saved to show that its state
  // stays usable.
  auto try_load = [&](const std::vector<uint8_t>& payload, uint32_t& status) {
    const auto bytes = in_project_chunk(ByteBuilderC().raw(payload.data(), payload.size()));
    MemoryChunkReaderC reader(classes.get());
    CompositionC composition;
    status = load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return composition.load(r); });
    // Whatever was loaded stays usable.
    draw_layers(composition, 30000, nullptr, nullptr);
    MemoryChunkWriterC writer;
    composition.save(&writer);
  };

  int failures = 0;
  // Every prefix of the full payload, including the empty one, must end with OK, EOF or a read
  // error, and at least one cut must fail.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    uint32_t status = STATUS_OK;
    try_load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), status);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_EOF || status == STATUS_READ_ERROR) << "cut at " << cut;
    failures += status != STATUS_OK;
  }
  EXPECT_GT(failures, 0);
  for (size_t at = 0; at < whole.size(); ++at) {
    // Each byte is flipped either completely (0xff) or in its top bit (0x80). The status must not
    // exceed STATUS_WRONG_FORMAT.
    for (uint8_t mask : {uint8_t{0xff}, uint8_t{0x80}}) {
      std::vector<uint8_t> damaged = whole;
      damaged[at] ^= mask;
      uint32_t status = STATUS_OK;
      try_load(damaged, status);
      EXPECT_LE(status, STATUS_WRONG_FORMAT);
    }
  }
  // No RecordingEffectC from any of the loads above is left alive.
  EXPECT_EQ(RecordingEffectC::s_i32Alive, alive_before);
}

TEST(CompositionOwnership, ReleaseFreesEverythingAndUndoCopiesOwnNothing) {
  RecordingRegistryC classes;
  const auto bytes = in_project_chunk(full_composition());
  MemoryChunkReaderC reader(classes.get());
  auto* composition = new CompositionC();
  ASSERT_EQ(load_in_chunk(reader, bytes, [&](ChunkReaderC* r) { return composition->load(r); }), STATUS_OK);
  EXPECT_EQ(RecordingEffectC::s_i32Alive, 3);

  // The undo snapshot shares the original's layers, so releasing it frees no effect and the count
  // stays at 3.
  auto* snapshot = static_cast<CompositionC*>(composition->clone_for_undo());
  EXPECT_EQ(snapshot->get_layer(0), composition->get_layer(0));
  snapshot->release();
  EXPECT_EQ(RecordingEffectC::s_i32Alive, 3);

  // clone deep-copies every layer and effect, doubling the count to 6. The copies' layers and
  // effects point back to the copied owners.
  auto* copy = static_cast<CompositionC*>(composition->clone());
  EXPECT_EQ(RecordingEffectC::s_i32Alive, 6);
  ASSERT_EQ(copy->get_layer_count(), 2);
  TimelineLayerC* copied_layer = copy->get_layer(0);
  EXPECT_NE(copied_layer, composition->get_layer(0));
  EXPECT_EQ(copied_layer->get_parent(), copy);
  EXPECT_EQ(copied_layer->get_effect(1)->get_parent_layer(), copied_layer);
  EXPECT_EQ(saved(*copy), saved(*composition));

  // Each release frees exactly the three effects its composition owns.
  composition->release();
  EXPECT_EQ(RecordingEffectC::s_i32Alive, 3);
  copy->release();
  EXPECT_EQ(RecordingEffectC::s_i32Alive, 0);
}

}  // namespace
