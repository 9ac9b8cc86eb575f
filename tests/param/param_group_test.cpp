/*
 * Tests ParamListGroupC: its saved chunk layout, how loading matches stored chunks to members,
 * list and flag operations, notices forwarded to the owning effect, and who owns the members of
 * copies. TransformGroupC builds a four-member group, and param_chunk rebuilds the chunk a group
 * writes for one member. Tests either compare saved output with layouts built that way, or load
 * hand-built byte streams and then inspect the members and the group's name and flags.
 */
#include "param/param_group.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "param/float_param.h"
#include "param/int_param.h"
#include "param/text_param.h"
#include "param_test_support.h"

namespace {

using NoticeT = std::tuple<int32_t, int32_t, int32_t>;

// A group as an effect builds it: ids 0 to 3.
struct TransformGroupC {
  // Members are added in the order Mode, Size, Angle, Text, so get_param(i) is the member at index
  // i, which here is also the one with id i.
  explicit TransformGroupC(EffectC* effect = nullptr) : m_rGroup(effect, "Transform", 0) {
    m_pMode = new IntParamC(&m_rGroup, "Mode", 1, 0, 2, false, 0, 2, 1);
    m_pSize = new FloatParamC(&m_rGroup, "Size", 0.5f, 1, 1, true, 0, 0, 0.1f);
    m_pAngle = new FloatParamC(&m_rGroup, "Angle", 0.25f, 2, 1, true, 0, 0, 0.1f);
    m_pText = new TextParamC(&m_rGroup, "Text", "hello", 3, 0);
    for (ParameterC* p : {static_cast<ParameterC*>(m_pMode), static_cast<ParameterC*>(m_pSize),
                          static_cast<ParameterC*>(m_pAngle), static_cast<ParameterC*>(m_pText)}) {
      m_rGroup.add_param(p);
    }
  }
  ParamListGroupC m_rGroup;
  IntParamC* m_pMode;
  FloatParamC* m_pSize;
  FloatParamC* m_pAngle;
  TextParamC* m_pText;
};

// A parameter's chunk inside a group, as the group writes it.
ByteBuilderC param_chunk(ParameterC& p) {
  // The payload opens with the parameter's type as a 32-bit word; on load it is checked against
  // the member of that id, as the wrong_type case below shows.
  ByteBuilderC payload = ByteBuilderC().u32(static_cast<uint32_t>(p.get_type()));
  const auto own = saved_bytes(p);
  payload.raw(own.data(), own.size());
  // The chunk id is 0x2000 plus the parameter id, at version 1; Angle, id 2, lands in chunk
  // 0x2002.
  return ByteBuilderC().chunk(0x2000 + static_cast<uint32_t>(p.get_id()), 1, payload);
}

TEST(ParamGroup, SaveLayoutCutsTheNameTo255) {
  TransformGroupC t;
  // A 300-character name is saved as its first 255 characters.
  t.m_rGroup.set_name(std::string(300, 'n').c_str());
  t.m_rGroup.add_flags(0x3);
  // The head chunk 0x1000 holds the cut name, then flags 0x43: the constructor's 0x40 plus the 0x3
  // added above.
  ByteBuilderC expected = ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().str(std::string(255, 'n')).u32(0x43));
  // Members follow the head in list order, each in the form param_chunk builds.
  for (int i = 0; i < 4; ++i) {
    const ByteBuilderC chunk = param_chunk(*t.m_rGroup.get_param(i));
    expected.raw(chunk.bytes().data(), chunk.size());
  }
  EXPECT_EQ(saved_bytes(t.m_rGroup), expected.bytes());
}

TEST(ParamGroup, LoadMatchesByIdAndTypeAndSkipsTheRest) {
  FloatParamC stored_angle(nullptr, "Angle", 9.0f, 2, 1, true, 0, 0, 0.1f);
  IntParamC stored_mode(nullptr, "Mode", 2, 0, 2, false, 0, 2, 1);
  // The type word says int while the group's id-2 member is a float, so this chunk must be ignored
  // and Angle keeps 0.25.
  ByteBuilderC wrong_type = ByteBuilderC().u32(PARAM_TYPE_INT);  // id 2 is a float here
  const auto angle_chunks = saved_bytes(stored_angle);
  wrong_type.raw(angle_chunks.data(), angle_chunks.size());

  // The head sets the name and flags; 0x2005 matches no member; 0x1500 lies below the member
  // range, and both are skipped without error.
  ByteBuilderC bytes = ByteBuilderC()
                           .chunk(0x1000, 1, ByteBuilderC().str("Loaded").u32(0x41))
                           .chunk(0x2005, 1, ByteBuilderC().u32(PARAM_TYPE_FLOAT).f32(1))  // no such id
                           .chunk(0x2002, 1, wrong_type)
                           .chunk(0x1500, 1, ByteBuilderC().u32(7));  // below 0x2000: skipped
  const ByteBuilderC mode = param_chunk(stored_mode);
  bytes.raw(mode.bytes().data(), mode.size());
  // This member chunk is marked version 9, yet its text still arrives, so the group does not
  // reject a member chunk by that version.
  bytes.chunk(0x2003, 9, ByteBuilderC().u32(PARAM_TYPE_TEXT).chunk(0x7000, 1, ByteBuilderC().str("any version")));

  TransformGroupC t;
  ChunkSourceC source(bytes);
  // A group load reports STATUS_END here, whereas the single-parameter loads in param_io_test.cpp
  // report STATUS_OK.
  EXPECT_EQ(source.load(t.m_rGroup), STATUS_END);
  EXPECT_STREQ(t.m_rGroup.get_name(), "Loaded");
  EXPECT_EQ(t.m_rGroup.get_flags(), 0x41u);
  float angle = 0;
  t.m_pAngle->get_value(0, &angle);
  EXPECT_EQ(angle, 0.25f);  // the constructor's default
  int32_t m = 0;
  t.m_pMode->get_value(0, &m);
  EXPECT_EQ(m, 2);
  EXPECT_STREQ(t.m_pText->get_value(0, nullptr, 0), "any version");
}

TEST(ParamGroup, HeadOfAnotherVersionIsSkipped) {
  TransformGroupC t;
  // A head chunk at version 2 instead of 1 is skipped whole: the name stays Transform and the
  // flags stay the constructor's 0x40.
  ChunkSourceC source(ByteBuilderC().chunk(0x1000, 2, ByteBuilderC().str("Render").u32(0)));
  EXPECT_EQ(source.load(t.m_rGroup), STATUS_END);
  EXPECT_STREQ(t.m_rGroup.get_name(), "Transform");
  EXPECT_EQ(t.m_rGroup.get_flags(), 0x40u);
}

TEST(ParamGroup, RoundTripsByteForByte) {
  TransformGroupC saved;
  saved.m_rGroup.set_name("Effect");
  saved.m_rGroup.set_flags(0x55);
  const float size = 3;
  saved.m_pSize->set_value(0, &size);
  // Making Angle animated with two smooth keys puts its track into the saved bytes, so the round
  // trip covers track data too.
  saved.m_pAngle->add_flags(PARAM_ANIMATED);
  fill_track(*saved.m_pAngle->get_track(), {{0, KEY_SMOOTH, {0}}, {100, KEY_SMOOTH, {6.28f}}});
  saved.m_pText->set_value(0, "changed");
  const auto bytes = saved_bytes(saved.m_rGroup);

  TransformGroupC loaded;
  ChunkSourceC source(bytes);
  EXPECT_EQ(source.load(loaded.m_rGroup), STATUS_END);
  EXPECT_EQ(saved_bytes(loaded.m_rGroup), bytes);
  float angle = 0;
  loaded.m_pAngle->get_value(50, &angle);
  // Time 50 is halfway between the keys at 0 and 100, and the loaded curve must give half of 6.28
  // there.
  EXPECT_NEAR(angle, 3.14f, 1e-5f);
}

TEST(ParamGroup, ErrorsInsideAParameterArePassedUp) {
  struct CaseC {
    const char* what;
    ByteBuilderC bytes;
  };
  // Each stream is cut short inside one chunk: a two-byte type word, a float chunk holding one
  // float, a head with a name but no flags word, and a header claiming 1000 bytes when only four
  // follow.
  const CaseC cases[] = {
      {"short type word", ByteBuilderC().chunk(0x2001, 1, ByteBuilderC().u16(2))},
      {"short value", ByteBuilderC().chunk(0x2001, 1, ByteBuilderC().u32(PARAM_TYPE_FLOAT)
                                                          .chunk(0x3000, 1, ByteBuilderC().f32(1)))},
      {"short head", ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().str("abc"))},
      {"oversized", ByteBuilderC().header(0x2001, 1, 1000).u32(PARAM_TYPE_FLOAT)},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    TransformGroupC t;
    ChunkSourceC source(c.bytes);
    // The error from inside a member comes back as STATUS_READ_ERROR, and Size and the group name
    // keep their construction values.
    EXPECT_EQ(source.load(t.m_rGroup), STATUS_READ_ERROR);
    float size = 0;
    t.m_pSize->get_value(0, &size);
    EXPECT_EQ(size, 0.5f);
    EXPECT_STREQ(t.m_rGroup.get_name(), "Transform");
  }
}

TEST(ParamGroup, ListOperations) {
  TransformGroupC t;
  ParamListGroupC& g = t.m_rGroup;
  EXPECT_EQ(g.get_param_count(), 4);
  EXPECT_EQ(g.get_param(-1), nullptr);
  EXPECT_EQ(g.get_param(4), nullptr);
  EXPECT_EQ(g.get_param(0), t.m_pMode);
  // A null parameter is ignored and the count stays at 4.
  g.add_param(nullptr);
  EXPECT_EQ(g.get_param_count(), 4);

  auto* twin = new FloatParamC(&g, "Twin", 0, 2, 0, false, 0, 0, 1);
  g.add_param(twin);
  // find_param answers with the first member of a matching id, so the twin added later with id 2
  // is shadowed by Angle.
  EXPECT_EQ(g.find_param(2), t.m_pAngle);  // the one added first
  EXPECT_EQ(g.find_param(7), nullptr);

  // Index 4 removes the twin; 9 and -1 are out of range and leave the list as it is.
  g.remove_param(4);
  g.remove_param(9);
  g.remove_param(-1);
  EXPECT_EQ(g.get_param_count(), 4);
  // Without this the twin would leak, since the group no longer holds it.
  twin->release();  // removing handed it back

  g.set_group_id(5);
  EXPECT_EQ(g.get_group_id(), 5);
  // Flags start at 0x40: toggling 0x41 leaves 0x01, adding 0x2 gives 0x3, and removing the unset
  // 0x800 changes nothing.
  g.toggle_flags(0x41);
  g.add_flags(0x2);
  g.remove_flags(0x800);
  EXPECT_EQ(g.get_flags(), 0x3u);
  // A null name is stored as the empty string.
  g.set_name(nullptr);
  EXPECT_STREQ(g.get_name(), "");
}

TEST(ParamGroup, NoticesReachTheEffect) {
  TransformGroupC orphan;
  // With no effect, notify_changed forwards nothing and returns 0.
  EXPECT_EQ(orphan.m_rGroup.notify_changed(1, 2), 0);
  EXPECT_EQ(orphan.m_rGroup.get_effect(), nullptr);

  NoticeEffectC effect;
  effect.m_i32Answer = 7;
  TransformGroupC t(&effect);
  t.m_rGroup.set_group_id(3);
  EXPECT_EQ(t.m_rGroup.get_effect(), &effect);
  EXPECT_EQ(t.m_rGroup.notify_changed(11, 22), 7);
  const float v = 0.1f;
  t.m_pSize->set_value(640, &v);
  // Each notice holds the group id and the two values passed: setting Size (id 1) at time 640 in
  // group 3 yields (3, 1, 640).
  EXPECT_EQ(effect.m_rNotices, (std::vector<NoticeT>{{3, 11, 22}, {3, 1, 640}}));
}

TEST(ParamGroup, CopiesOwnOrShareTheirParameters) {
  TransformGroupC t;
  // clone makes new members whose parent is the copy, and it keeps the name.
  EditObjectC* clone = t.m_rGroup.clone();
  auto* copy = static_cast<ParamListGroupC*>(clone);
  ASSERT_EQ(copy->get_param_count(), 4);
  EXPECT_NE(copy->get_param(1), t.m_pSize);
  EXPECT_EQ(copy->get_param(1)->get_parent(), copy);
  EXPECT_STREQ(copy->get_name(), "Transform");
  clone->release();

  // clone_for_undo hands back the source's own member pointers instead.
  EditObjectC* undo = t.m_rGroup.clone_for_undo();
  EXPECT_EQ(static_cast<ParamListGroupC*>(undo)->get_param(1), t.m_pSize);
  undo->release();  // must not release the shared parameters
  EXPECT_STREQ(t.m_pSize->get_name(), "Size");
}

}  // namespace
