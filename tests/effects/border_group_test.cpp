/*
 * Checks the border parameter group: its seven parameters and their defaults, the values eval
 * caches for drawing, the chunk stream save writes and load reads back, and how clones and undo
 * snapshots hold their parameters. Values are set through the id-based helpers. eval at time 0
 * then copies them into the group's cached fields, so reads of is_enabled, get_size and get_shift
 * only see a change after the next eval. saved_bytes and ChunkSourceC drive saving and loading,
 * and chunk_heads splits the saved bytes into top-level chunks for inspection.
 */
#include "effects/border_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/group_test_support.h"
#include "param/param_test_support.h"

namespace {

// Style 2 goes with the labelled switch, 16 with the colour and 1 with the rest; only the colour
// steps by 1 / 256.
TEST(BorderGroup, Parameters) {
  BorderGroupC g(nullptr, 3);
  EXPECT_STREQ(g.get_name(), "Border");
  EXPECT_EQ(g.get_group_id(), 3);
  ASSERT_EQ(g.get_param_count(), 7);
  struct Row {
    int32_t id;
    const char* name;
    int32_t type;
    uint32_t style;
    float increment;
  };
  const Row rows[] = {{0, "Border", PARAM_TYPE_INT, 2, 1},      {1, "Color", PARAM_TYPE_COLOR, 16, 1.0f / 256},
                      {2, "Size", PARAM_TYPE_INT, 1, 1},         {3, "UL Shift", PARAM_TYPE_VECTOR2, 1, 1},
                      {4, "UR Shift", PARAM_TYPE_VECTOR2, 1, 1}, {5, "BR Shift", PARAM_TYPE_VECTOR2, 1, 1},
                      {6, "BL Shift", PARAM_TYPE_VECTOR2, 1, 1}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(rows[i].name);
    ParameterC* p = g.get_param(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_id(), rows[i].id);
    EXPECT_STREQ(p->get_name(), rows[i].name);
    EXPECT_EQ(p->get_type(), rows[i].type);
    EXPECT_EQ(p->get_style(), rows[i].style);
    EXPECT_FLOAT_EQ(p->get_increment(), rows[i].increment);
    EXPECT_EQ(p->get_flags() & PARAM_ANIMATABLE, PARAM_ANIMATABLE);
  }
  // The switch runs 0 to 1 with one label per value. Size tops out at 10000 with a default of 2,
  // the colour starts opaque black, and the shifts are not clamped.
  auto* on = param_of<IntParamC>(&g, 0);
  EXPECT_EQ(on->get_min(), 0);
  EXPECT_EQ(on->get_max(), 1);
  ASSERT_EQ(on->get_label_count(), 2);
  EXPECT_STREQ(on->get_label_name(0), "Disabled");
  EXPECT_STREQ(on->get_label_name(1), "Enabled");
  auto* size = param_of<IntParamC>(&g, 2);
  EXPECT_EQ(size->get_max(), 10000);
  int32_t v = 0;
  size->get_value(0, &v);
  EXPECT_EQ(v, 2);
  RgbaColorC c;
  param_of<ColorParamC>(&g, 1)->get_value(0, &c);
  EXPECT_EQ(c, (RgbaColorC{0, 0, 0, 1}));
  EXPECT_FALSE(param_of<Vec2ParamC>(&g, 3)->is_clamped());
}

TEST(BorderGroup, EvalCachesTheShiftsBottomLeftFirst) {
  BorderGroupC g(nullptr, 3);
  // With nothing set, eval leaves the border disabled because the switch defaults to 0.
  g.eval(0);
  EXPECT_FALSE(g.is_enabled());
  set_int(&g, 0, 1);
  set_color(&g, 1, {0.25f, 0.5f, 0.75f, 1});
  set_int(&g, 2, 7);
  set_vec2(&g, 3, {-1, 1});  // UL
  set_vec2(&g, 4, {2, 2});   // UR
  set_vec2(&g, 5, {3, -3});  // BR
  set_vec2(&g, 6, {-4, -4});  // BL
  g.eval(0);
  ASSERT_TRUE(g.is_enabled());
  EXPECT_EQ(g.get_color(), (RgbaColorC{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(g.get_size(), 7);
  // The cache runs from the bottom left around: index 0 holds BL (id 6), 1 BR (id 5), 2 UR (id 4)
  // and 3 UL (id 3).
  EXPECT_EQ(g.get_shift(0), (Vec2C{-4, -4}));
  EXPECT_EQ(g.get_shift(1), (Vec2C{3, -3}));
  EXPECT_EQ(g.get_shift(2), (Vec2C{2, 2}));
  EXPECT_EQ(g.get_shift(3), (Vec2C{-1, 1}));
  set_int(&g, 0, 0);
  // Turning the switch off takes effect only at the next eval.
  g.eval(0);
  EXPECT_FALSE(g.is_enabled());
}

// Every chunk is version 2; the shifts are stored UL, UR, BL, BR and each
// chunk holds the parameter's own format with no type word in front.
TEST(BorderGroup, SaveLayout) {
  BorderGroupC g(nullptr, 3);
  // A non-default BL value makes its chunk's bytes distinguishable from the other shifts.
  set_vec2(&g, 6, {-4, 5});
  const std::vector<uint8_t> bytes = saved_bytes(g);
  const auto heads = chunk_heads(bytes);
  // The head comes first, then switch, colour and size, then the four shifts 0x8000 to 0x8003 in
  // stored order, so BL is the seventh chunk, 0x8002.
  const uint32_t ids[] = {0x1000, 0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003};
  ASSERT_EQ(heads.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(heads[i].m_ui32Id, ids[i]) << i;
    EXPECT_EQ(heads[i].m_ui32Version, 2u) << i;
  }
  // The head's payload starts after its 12-byte id, version and size header and ends at its
  // declared size.
  const std::vector<uint8_t> head(bytes.begin() + 12, bytes.begin() + heads[0].m_ui32Size);
  EXPECT_EQ(head, ByteBuilderC().str("Border").u32(0x40).bytes());
  // The BL chunk's payload must equal exactly what the parameter saves on its own.
  const std::vector<uint8_t> bl = saved_bytes(*param_of<Vec2ParamC>(&g, 6));
  const std::vector<uint8_t> stored(bytes.begin() + heads[6].m_uiOffset + 12,
                                    bytes.begin() + heads[6].m_uiOffset + heads[6].m_ui32Size);
  EXPECT_EQ(stored, bl);
}

TEST(BorderGroup, LoadTakesVersionTwoOnlyAndRoundTrips) {
  BorderGroupC source(nullptr, 3);
  set_int(&source, 0, 1);
  set_int(&source, 2, 9);
  set_vec2(&source, 5, {1.5f, -2});
  source.set_name("Frame");
  const std::vector<uint8_t> bytes = saved_bytes(source);

  // The same Size chunk as version 1, and an unknown id, ahead of the rest.
  IntParamC other_size(nullptr, "Size", 44, 2, 1, true, 0, 10000, 1);
  // Only the parameter's saved bytes are used: they are wrapped as a version 1 chunk under Size's
  // id 0x7000, followed by an id the group has no field for.
  const auto size_bytes = saved_bytes(other_size);
  ByteBuilderC extra;
  extra.chunk(0x7000, 1, ByteBuilderC().raw(size_bytes.data(), size_bytes.size()));
  extra.chunk(0x9999, 2, ByteBuilderC().u32(5));
  std::vector<uint8_t> input = extra.bytes();
  // The extra chunks come first, so the real version 2 chunks that follow still supply every value
  // checked below.
  input.insert(input.end(), bytes.begin(), bytes.end());

  BorderGroupC loaded(nullptr, 3);
  ChunkSourceC src(input);
  EXPECT_TRUE(status_succeeded(src.load(loaded)));
  EXPECT_STREQ(loaded.get_name(), "Frame");
  loaded.eval(0);
  EXPECT_TRUE(loaded.is_enabled());
  EXPECT_EQ(loaded.get_size(), 9);
  EXPECT_EQ(loaded.get_shift(1), (Vec2C{1.5f, -2}));
  // Saving the loaded group reproduces the source bytes exactly, with nothing carried over from
  // the extra chunks.
  EXPECT_EQ(saved_bytes(loaded), bytes);
}

TEST(BorderGroup, ReaderErrorStopsTheLoad) {
  BorderGroupC source(nullptr, 3);
  std::vector<uint8_t> bytes = saved_bytes(source);
  // Cut inside the last chunk's payload: its declared size runs past the data.
  bytes.resize(bytes.size() - 3);
  BorderGroupC loaded(nullptr, 3);
  ChunkSourceC src(bytes);
  // The reader's error ends the load and comes back as a failed status.
  EXPECT_FALSE(status_succeeded(src.load(loaded)));
}

// A clone owns copies; an undo snapshot shares the parameters and leaves
// them alone when released.
TEST(BorderGroup, CloneAndUndoSnapshot) {
  BorderGroupC g(nullptr, 3);
  set_int(&g, 2, 5);
  // clone gives a group with its own parameter objects holding the same values, as the copied size
  // of 5 shows.
  auto* clone = static_cast<BorderGroupC*>(g.clone());
  EXPECT_NE(clone->get_param(0), g.get_param(0));
  clone->eval(0);
  set_int(clone, 0, 1);
  clone->eval(0);
  EXPECT_EQ(clone->get_size(), 5);
  clone->release();

  // clone_for_undo points at g's own parameters instead. Releasing it must leave them alive and
  // unchanged, which the final read of 5 checks.
  auto* snapshot = static_cast<BorderGroupC*>(g.clone_for_undo());
  ASSERT_EQ(snapshot->get_param_count(), 7);
  EXPECT_EQ(snapshot->get_param(2), g.get_param(2));
  snapshot->release();
  int32_t v = 0;
  param_of<IntParamC>(&g, 2)->get_value(0, &v);
  EXPECT_EQ(v, 5);
}

}  // namespace
