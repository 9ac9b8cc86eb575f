// The one form of a group stored one chunk per parameter: stored order,
// editor order, versions, and who owns the parameters of copies.
#include "param/chunked_param_group.h"

#include <gtest/gtest.h>

#include "effects/group_test_support.h"
#include "param/float_param.h"
#include "param/param_test_support.h"

namespace {

constexpr uint32_t VERSION = 3;

// Three floats: "A" (id 1), "B" and "C" sharing id 2; listed B, C, A.
class TrioGroupC : public ChunkedParamGroupC {
 public:
  TrioGroupC() : ChunkedParamGroupC(nullptr, "Trio", 7, VERSION) {
    add_param(new FloatParamC(this, "A", 1, 1, PARAM_STYLE_PLAIN, true, 0, 0, 1), 0x2000, 2);
    add_param(new FloatParamC(this, "B", 2, 2, PARAM_STYLE_PLAIN, true, 0, 0, 1), 0x3000, 0);
    add_param(new FloatParamC(this, "C", 3, 2, PARAM_STYLE_PLAIN, true, 0, 0, 1), 0x4000, 1);
  }
  TrioGroupC* create() const override { return new TrioGroupC(); }
};

float value_of(const ParameterC* p) {
  float v = 0;
  static_cast<const FloatParamC*>(p)->get_value(0, &v);
  return v;
}
void set_member(TrioGroupC& g, int slot, float v) { static_cast<FloatParamC*>(g.get_member(slot))->set_value(0, &v); }

TEST(ChunkedParamGroup, EditorOrderStoredOrderAndLookupById) {
  TrioGroupC g;
  ASSERT_EQ(g.get_param_count(), 3);
  EXPECT_STREQ(g.get_param(0)->get_name(), "B");
  EXPECT_STREQ(g.get_param(1)->get_name(), "C");
  EXPECT_STREQ(g.get_param(2)->get_name(), "A");
  EXPECT_EQ(g.get_param(3), nullptr);
  EXPECT_EQ(g.get_param(-1), nullptr);
  EXPECT_STREQ(g.get_member(0)->get_name(), "A");
  EXPECT_EQ(g.get_member(3), nullptr);
  // Two parameters of one id: the first stored answers.
  EXPECT_STREQ(g.find_param(2)->get_name(), "B");
  EXPECT_EQ(g.find_param(9), nullptr);
}

TEST(ChunkedParamGroup, SavesInStoredOrderWithItsVersionAndLoadsOnlyThatVersion) {
  TrioGroupC g;
  set_member(g, 0, 10);
  set_member(g, 2, 30);
  const std::vector<uint8_t> bytes = saved_bytes(g);
  const auto heads = chunk_heads(bytes);
  ASSERT_EQ(heads.size(), 4u);
  const uint32_t ids[] = {0x1000, 0x2000, 0x3000, 0x4000};
  for (size_t i = 0; i < heads.size(); ++i) {
    EXPECT_EQ(heads[i].m_ui32Id, ids[i]);
    EXPECT_EQ(heads[i].m_ui32Version, VERSION);
  }

  TrioGroupC loaded;
  EXPECT_EQ(ChunkSourceC(bytes).load(loaded), STATUS_END);
  EXPECT_EQ(value_of(loaded.get_member(0)), 10);
  EXPECT_EQ(value_of(loaded.get_member(1)), 2);
  EXPECT_EQ(value_of(loaded.get_member(2)), 30);
  EXPECT_EQ(saved_bytes(loaded), bytes);

  // The same chunks under another version are skipped whole.
  std::vector<uint8_t> other = bytes;
  for (const ChunkHeadC& head : heads) other[head.m_uiOffset + 4] = VERSION + 1;
  TrioGroupC untouched;
  EXPECT_EQ(ChunkSourceC(other).load(untouched), STATUS_END);
  EXPECT_EQ(value_of(untouched.get_member(0)), 1);
  EXPECT_EQ(value_of(untouched.get_member(2)), 3);
}

TEST(ChunkedParamGroup, CopiesKeepTheirOwnParametersAndSnapshotsShare) {
  TrioGroupC g;
  set_member(g, 1, 20);
  ParameterC* const b = g.get_member(1);

  auto* clone = static_cast<TrioGroupC*>(g.clone());
  EXPECT_NE(clone->get_member(1), b);
  EXPECT_EQ(clone->get_member(1)->get_parent(), clone);
  EXPECT_EQ(value_of(clone->get_member(1)), 20);

  auto* snapshot = static_cast<TrioGroupC*>(g.clone_for_undo());
  EXPECT_EQ(snapshot->get_member(1), b);
  EXPECT_EQ(snapshot->get_param(0), b);

  // Copying into a snapshot that shares gives it parameters of its own
  // first: the group it was taken from keeps its values.
  set_member(*clone, 1, 99);
  snapshot->copy_from(clone);
  EXPECT_NE(snapshot->get_member(1), b);
  EXPECT_EQ(value_of(snapshot->get_member(1)), 99);
  EXPECT_EQ(value_of(b), 20);

  // Restoring an ordinary group copies in place: pointers into it stay valid.
  g.restore_from(clone);
  EXPECT_EQ(g.get_member(1), b);
  EXPECT_EQ(value_of(b), 99);

  snapshot->release();
  clone->release();
  EXPECT_EQ(value_of(b), 99);  // still alive
}

}  // namespace
