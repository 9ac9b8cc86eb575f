// X-Image without a device: the quads, bounding box, transform and picking
// it works out, its parameters, descriptor and stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "effects/border_group.h"
#include "effects/trail_group.h"
#include "effects/ximage_test_support.h"
#include "param/param_test_support.h"
#include "plugin/builtin_class_info.h"
#include "timeline/device_list.h"

namespace {

::testing::AssertionResult is_near(const Vec2C& a, const Vec2C& b) {
  // Both components must agree within 1e-3 in absolute terms, so corners worked out through a turn
  // or a scale still match the whole numbers in the tables; the failure message prints both
  // points, which names the corner or probe that failed.
  if (std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// Each test starts from a fresh effect showing the 128 x 64 quarter picture. No device is ever
// added to m_rNoDevices, so eval_and_draw only works out quads, box, transform and picking, and
// the tests read those back.
class XImageGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_rImage.give(quarter_picture(128, 64));
    m_pFile = file_for(&m_rImage);
    m_pFx = make_ximage();
    set_file(*m_pFx, IMAGE_SOURCE, m_pFile.get());
  }
  ParamGroupC* group(int index) { return m_pFx->get_param_group(index); }
  // Uses EXPECT rather than ASSERT because an ASSERT cannot return from a function that returns a
  // reference; a wrong quad count is still reported, and the test goes on with the front quad.
  const ImageQuadC& only_quad() {
    EXPECT_EQ(m_pFx->get_quads().size(), 1u);
    return m_pFx->get_quads().front();
  }

  // Members are destroyed in reverse order: the empty device list goes first, then the effect, and
  // only after that the file handle and the test image it wraps.
  TestImageC m_rImage{TexturePipelineE::PLAIN};
  std::unique_ptr<FileHandleC> m_pFile;
  XImagePtrT m_pFx;
  DeviceListC m_rNoDevices;
};

// Corners bottom-left first for a 128 x 64 picture under each placement.
TEST_F(XImageGeometryTest, Placements) {
  struct Case {
    const char* what;
    Vec2C position, pivot;
    float rotation;
    Vec2C scale, ul_shift;
    Vec2C corners[4];
  };
  // Worked for "position and rotation": corner (-64, -32) turned 90 degrees counter-clockwise is
  // (32, -64), and adding (320, 240) gives (352, 176). For "pivot" the pivot is added before the
  // turn: (-64, -32) + (64, 0) = (0, -32), turned to (32, 0). For "top-left shift" only corner 3
  // moves: (-64, 32) + (-10, 10) = (-74, 42).
  const Case cases[] = {
      {"default", {0, 0}, {0, 0}, 0, {1, 1}, {0, 0}, {{-64, -32}, {64, -32}, {64, 32}, {-64, 32}}},
      {"position and rotation", {320, 240}, {0, 0}, 90, {1, 1}, {0, 0},
       {{352, 176}, {352, 304}, {288, 304}, {288, 176}}},
      // The middle of the left edge lands on the origin.
      {"pivot", {0, 0}, {64, 0}, 90, {1, 1}, {0, 0}, {{32, 0}, {32, 128}, {-32, 128}, {-32, 0}}},
      // Stretched along x, which after the turn is the picture's vertical.
      {"scale after rotation", {0, 0}, {0, 0}, 90, {2, 1}, {0, 0}, {{64, -64}, {64, 64}, {-64, 64}, {-64, -64}}},
      {"top-left shift", {0, 0}, {0, 0}, 0, {1, 1}, {-10, 10}, {{-64, -32}, {64, -32}, {64, 32}, {-74, 42}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All five transform values are set on every round, so the pivot, turn, scale or shift of one
    // case never carries into the next.
    set_vec2(group(TRANSFORM), POSITION, c.position);
    set_vec2(group(TRANSFORM), PIVOT, c.pivot);
    set_float(group(TRANSFORM), ROTATION, c.rotation);
    set_vec2(group(TRANSFORM), SCALE, c.scale);
    set_vec2(group(TRANSFORM), UL_SHIFT, c.ul_shift);
    m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
    const ImageQuadC& q = only_quad();
    // The box starts inverted so that the first extend takes that corner whole. It is built from
    // the expected corners and then compared with the box the effect keeps.
    Rect2C box({FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX});
    for (int j = 0; j < 4; ++j) {
      EXPECT_TRUE(is_near(q.m_rImage.corners[j], c.corners[j])) << "corner " << j;
      // With the border group off, the border quad is the image quad exactly, not merely near it.
      EXPECT_EQ(q.m_rBorder.corners[j], q.m_rImage.corners[j]);
      box.extend(c.corners[j]);
    }
    EXPECT_TRUE(is_near(m_pFx->get_bounding_box().min, box.min));
    EXPECT_TRUE(is_near(m_pFx->get_bounding_box().max, box.max));
    EXPECT_EQ(q.m_rColor, (RgbaColorC{1, 1, 1, 1}));
    // The stored transform places the unshifted picture.
    const auto* m = static_cast<const Affine2C*>(m_pFx->get_transform());
    EXPECT_TRUE(is_near(m->transform_point({-64, -32}), c.corners[0]));
  }
}

// With no picture the quad is 50 x 50 and centred on the position: (100, 10) less 25 gives corner
// 0 at (75, -15), and plus 25 gives corner 2 at (125, 35).
TEST_F(XImageGeometryTest, WithoutAPictureA50By50Quad) {
  set_file(*m_pFx, IMAGE_SOURCE, nullptr);
  set_vec2(group(TRANSFORM), POSITION, {100, 10});
  m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
  const ImageQuadC& q = only_quad();
  EXPECT_TRUE(is_near(q.m_rImage.corners[0], {75, -15}));
  EXPECT_TRUE(is_near(q.m_rImage.corners[2], {125, 35}));
}

// The border grows each corner by the size before the placement, plus the
// border's own shift for that corner; the box takes it in.
TEST_F(XImageGeometryTest, BorderCorners) {
  // Border id 0 turns the border on and id 2 holds its size. With size 2 every corner moves 2
  // outward on both axes, so (-64, -32) becomes (-66, -34), and the box grows with it.
  set_int(group(BORDER), 0, 1);
  set_int(group(BORDER), 2, 2);
  m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
  {
    const ImageQuadC& q = only_quad();
    const Vec2C expected[4] = {{-66, -34}, {66, -34}, {66, 34}, {-66, 34}};
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(is_near(q.m_rBorder.corners[j], expected[j])) << j;
    EXPECT_TRUE(is_near(q.m_rImage.corners[0], {-64, -32}));
    EXPECT_TRUE(is_near(m_pFx->get_bounding_box().min, {-66, -34}));
    EXPECT_TRUE(is_near(m_pFx->get_bounding_box().max, {66, 34}));
  }
  // Border shift of the bottom-right corner (id 5), the image's own
  // bottom-right shift (id 6), and a turn by 90 degrees.
  set_vec2(group(BORDER), 5, {3, 0});
  set_vec2(group(TRANSFORM), BR_SHIFT, {0, -4});
  set_float(group(TRANSFORM), ROTATION, 90);
  m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
  const ImageQuadC& q = only_quad();
  // Image: (64, -36) turned is (36, 64); border: (64+3+2, -32-4-2) = (69, -38) turned is (38, 69).
  EXPECT_TRUE(is_near(q.m_rImage.corners[1], {36, 64}));
  EXPECT_TRUE(is_near(q.m_rBorder.corners[1], {38, 69}));
}

TEST_F(XImageGeometryTest, HitTestOnTheFirstQuad) {
  // Before the first eval_and_draw no quad is listed, so nothing can be hit.
  EXPECT_FALSE(m_pFx->hit_test({0, 0}));  // no frame yet
  set_vec2(group(TRANSFORM), POSITION, {10, 0});
  m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
  struct Case {
    Vec2C p;
    bool hit;
  };
  // At position (10, 0) the quad spans x -54..74 and y -32..32. So (-53, -31) is just inside the
  // bottom-left corner and (73, 0) just inside the right edge, while (75, 0) lies past the right
  // edge and (10, 33) above the top.
  const Case cases[] = {{{10, 0}, true}, {{-53, -31}, true}, {{73, 0}, true}, {{75, 0}, false}, {{10, 33}, false}};
  for (const Case& c : cases) EXPECT_EQ(m_pFx->hit_test(c.p), c.hit) << c.p.x << ", " << c.p.y;
}

// Three frames of "Time", step 160, linear in time and alpha: copies 2, 1, 0
// at t - 320, t - 160 and t with alphas 0.8, 0.9, 1; copy 0 comes last.
TEST_F(XImageGeometryTest, TimeTrailCopies) {
  // The position is animated and keyed at 680, 840 and 1000. Stepping back 160 at a time from t =
  // 1000 then lands on each key exactly, so no copy depends on interpolation.
  auto* position = param_of<Vec2ParamC>(group(TRANSFORM), POSITION);
  position->add_flags(PARAM_ANIMATED);
  const Vec2C keys[3] = {{100, 0}, {200, 0}, {300, 0}};
  const int32_t times[3] = {680, 840, 1000};
  for (int i = 0; i < 3; ++i) position->set_value(times[i], &keys[i]);
  // The fill alpha of 0.5 does not show in the expected alphas 0.8, 0.9 and 1, while red and green
  // pass through unchanged.
  set_color(group(ATTRIBUTES), FILL_COLOR, {1, 0.5f, 0.25f, 0.5f});
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  set_int(trail, TRAIL_ID_TIME, 1);
  set_int(trail, TRAIL_ID_TIME + 1, 3);
  set_int(trail, TRAIL_ID_TIME + 3, TRAIL_STEP_LINEAR);
  set_int(trail, TRAIL_ID_TIME + 5, TRAIL_STEP_LINEAR);

  m_pFx->eval_and_draw(1000, &m_rNoDevices, nullptr);
  const auto& quads = m_pFx->get_quads();
  ASSERT_EQ(quads.size(), 3u);
  const float alphas[3] = {0.8f, 0.9f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    // quads[0] sits at the first key, x = 100, so the list runs oldest copy first. Corner 0 is
    // that key less half the picture: (100 - 64, 0 - 32).
    EXPECT_TRUE(is_near(quads[i].m_rImage.corners[0], keys[i] + Vec2C{-64, -32})) << i;
    EXPECT_FLOAT_EQ(quads[i].m_rColor.a, alphas[i]);
    EXPECT_EQ(quads[i].m_rColor.r, 1.0f);
    EXPECT_EQ(quads[i].m_rColor.g, 0.5f);
  }
  // The box runs from copy 2's left edge, 100 - 64 = 36, to copy 0's right edge, 300 + 64 = 364.
  EXPECT_TRUE(is_near(m_pFx->get_bounding_box().min, {36, -32}));
  EXPECT_TRUE(is_near(m_pFx->get_bounding_box().max, {364, 32}));
  // The transform is that of copy 0, the last placed; picking uses copy 2.
  EXPECT_TRUE(is_near(static_cast<const Affine2C*>(m_pFx->get_transform())->row[2], {300, 0}));
  // Copy 2 spans x 36..164, so (60, 0) hits. (300, 0) is the centre of copy 0 and still misses,
  // because picking looks only at the first quad listed.
  EXPECT_TRUE(m_pFx->hit_test({60, 0}));
  EXPECT_FALSE(m_pFx->hit_test({300, 0}));
}

// Without visible copies nothing is listed and the box stays empty.
TEST_F(XImageGeometryTest, NoVisibleCopy) {
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  set_int(trail, TRAIL_ID_TIME, 1);
  // A negative frame count leaves no copies. The effect then lists nothing, keeps its box inverted
  // (min above max) and hits nothing.
  set_int(trail, TRAIL_ID_TIME + 1, -3);
  m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
  EXPECT_TRUE(m_pFx->get_quads().empty());
  EXPECT_GT(m_pFx->get_bounding_box().min.x, m_pFx->get_bounding_box().max.x);
  EXPECT_FALSE(m_pFx->hit_test({0, 0}));
}

// Six sections multiply their frame counts as 32-bit ints: a product that
// wraps negative draws nothing, one that fits but cannot be drawn is cut to
// the copies that differ.
TEST_F(XImageGeometryTest, TrailSizes) {
  struct Case {
    int32_t frames;  // in each of the six sections
    int count;
    size_t quads;
  };
  // Worked for 42: 42^6 = 5489031744, and subtracting 2^32 gives 1194064448. For 30: 30^6 =
  // 729000000 fits in 32 bits, but it is still cut to TRAIL_MAX_DRAWN_COPIES quads.
  const Case cases[] = {
      {6, 46656, 46656},
      {40, 0, 0},                                          // 40^6 wraps to -198967296
      {42, 1194064448, size_t{TRAIL_MAX_DRAWN_COPIES}},    // wraps back to positive
      {30, 729000000, size_t{TRAIL_MAX_DRAWN_COPIES}},
  };
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    // Each of the six sections begins at one of these ids. The id itself turns the section on and
    // the next id holds its frame count, as TRAIL_ID_TIME and TRAIL_ID_TIME + 1 do in the other
    // tests.
    for (int32_t section : {1, 7, 14, 21, 28, 35}) {
      set_int(trail, section, 1);
      set_int(trail, section + 1, c.frames);
    }
    auto* trail_group = dynamic_cast<TrailGroupC*>(trail);
    ASSERT_NE(trail_group, nullptr);
    // The trail group is evaluated on its own so that its raw copy count can be checked apart from
    // the number of quads the effect then lists.
    trail_group->eval(0);
    ASSERT_EQ(trail_group->get_copy_count(), c.count);
    m_pFx->eval_and_draw(0, &m_rNoDevices, nullptr);
    EXPECT_EQ(m_pFx->get_quads().size(), c.quads);
  }
}

// The frame time seeds the run-time generator, so a random trail is the
// same whenever a frame is drawn: seed 1 gives 41 first, seed 2 gives 45.
TEST_F(XImageGeometryTest, RandomTrailSeededWithTheFrameTime) {
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  // Ids 14 to 17 turn on "Move X", give it one frame and set its range to 0..32767.
  set_int(trail, 14, 1);  // "Move X", random by default
  set_int(trail, 15, 1);
  set_float(trail, 16, 0);
  set_float(trail, 17, 32767);
  struct Case {
    int32_t t;
    float x;
  };
  // t = 1 is drawn again after t = 2, so the same frame time must give back the same offset. The
  // centre is corner 0 plus half the 128 x 64 picture.
  for (const Case& c : {Case{1, 41}, Case{2, 45}, Case{1, 41}}) {
    m_pFx->eval_and_draw(c.t, &m_rNoDevices, nullptr);
    const Vec2C centre = only_quad().m_rImage.corners[0] + Vec2C{64, 32};
    EXPECT_NEAR(centre.x, c.x, 0.01f) << c.t;
  }
  // The alpha was drawn next: 1 - 0.1 * 18467 / 32767 at t = 1.
  EXPECT_NEAR(only_quad().m_rColor.a, 0.943642f, 1e-5f);
}

TEST_F(XImageGeometryTest, GroupsAndParameters) {
  ASSERT_EQ(m_pFx->get_param_group_count(), 5);
  const char* const names[] = {"Transform", "Attributes", "Render", "Border", "Blur"};
  // Groups are numbered 0 to 4 in the order listed, and each one points back to this effect.
  // Indices 5 and -1 give null.
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(group(i), nullptr);
    EXPECT_STREQ(group(i)->get_name(), names[i]);
    EXPECT_EQ(group(i)->get_group_id(), i);
    EXPECT_EQ(group(i)->get_effect(), m_pFx.get());
  }
  EXPECT_EQ(group(5), nullptr);
  EXPECT_EQ(group(-1), nullptr);
  struct Row {
    int group;
    int32_t id;
    const char* name;
    int32_t type;
    uint32_t style;
    float increment;
  };
  const Row rows[] = {
      {TRANSFORM, 0, "Position", PARAM_TYPE_VECTOR2, 129, 0.1f}, {TRANSFORM, 1, "Pivot", PARAM_TYPE_VECTOR2, 769, 0.1f},
      {TRANSFORM, 2, "Rotation", PARAM_TYPE_FLOAT, 65, 1.0f},    {TRANSFORM, 3, "Scale", PARAM_TYPE_VECTOR2, 33, 0.01f},
      {TRANSFORM, 4, "UL Shift", PARAM_TYPE_VECTOR2, 1, 1.0f},   {TRANSFORM, 5, "UR Shift", PARAM_TYPE_VECTOR2, 1, 1.0f},
      {TRANSFORM, 6, "BR Shift", PARAM_TYPE_VECTOR2, 1, 1.0f},   {TRANSFORM, 7, "BL Shift", PARAM_TYPE_VECTOR2, 1, 1.0f},
      {ATTRIBUTES, 0, "Fill Color", PARAM_TYPE_COLOR, 16, 1.0f / 256},
      {ATTRIBUTES, 1, "Image Source", PARAM_TYPE_FILE, 8, 1.0f},
      {ATTRIBUTES, 2, "Image Maps", PARAM_TYPE_FILE, 8, 1.0f},
      {ATTRIBUTES, 3, "Selection", PARAM_TYPE_INT, 2, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* list = dynamic_cast<ParamListGroupC*>(group(r.group));
    ASSERT_NE(list, nullptr);
    // Only the listed ids, names, types, styles and increments are checked; the style numbers are
    // compared as they stand.
    ParameterC* p = list->get_param(r.id);  // list order is id order
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_id(), r.id);
    EXPECT_STREQ(p->get_name(), r.name);
    EXPECT_EQ(p->get_type(), r.type);
    EXPECT_EQ(p->get_style(), r.style);
    EXPECT_FLOAT_EQ(p->get_increment(), r.increment);
    EXPECT_FALSE(p->is_clamped());
  }
  EXPECT_EQ(param_of<FileParamC>(group(ATTRIBUTES), IMAGE_SOURCE)->get_family_filter(),
            ClassFamilyIdC(FAMILY_IMAGE_DATA));
  EXPECT_EQ(param_of<FileParamC>(group(ATTRIBUTES), IMAGE_MAPS)->get_family_filter(),
            ClassFamilyIdC(FAMILY_IMAGE_MAPS));
  auto* selection = param_of<IntParamC>(group(ATTRIBUTES), SELECTION);
  int32_t v = 0;
  // Selection starts at -1, the one labelled value, which the maps test shows means the maps are
  // never asked.
  selection->get_value(0, &v);
  EXPECT_EQ(v, -1);
  ASSERT_EQ(selection->get_label_count(), 1);
  EXPECT_STREQ(selection->get_label_name(0), "whole image");
  Vec2C scale;
  param_of<Vec2ParamC>(group(TRANSFORM), SCALE)->get_value(0, &scale);
  EXPECT_EQ(scale, (Vec2C{1, 1}));

  EXPECT_EQ(m_pFx->get_default_param(DEFAULT_PARAM_POSITION), param_of<ParameterC>(group(TRANSFORM), POSITION));
  EXPECT_EQ(m_pFx->get_default_param(DEFAULT_PARAM_ROTATION), param_of<ParameterC>(group(TRANSFORM), ROTATION));
  EXPECT_EQ(m_pFx->get_default_param(DEFAULT_PARAM_SCALE), param_of<ParameterC>(group(TRANSFORM), SCALE));
  EXPECT_EQ(m_pFx->get_default_param(DEFAULT_PARAM_PIVOT), param_of<ParameterC>(group(TRANSFORM), PIVOT));
  // Only the four listed default-param slots map to transform parameters; 0 and 5 give null.
  EXPECT_EQ(m_pFx->get_default_param(0), nullptr);
  EXPECT_EQ(m_pFx->get_default_param(5), nullptr);

  // A dropped file goes to "Image Source".
  set_file(*m_pFx, IMAGE_SOURCE, nullptr);
  // Image Source is cleared first, so the check at time 0 proves set_default_file put the dropped
  // file there.
  m_pFx->set_default_file(0, m_pFile.get());
  EXPECT_EQ(param_of<FileParamC>(group(ATTRIBUTES), IMAGE_SOURCE)->get_file_at(0), m_pFile.get());
}

TEST(XImageDescriptor, TableAndObjects) {
  const PluginClass::ClassDescC& d = PluginClass::XIMAGE_EFFECT_DESC;
  EXPECT_EQ(d.get_kind(), PluginClass::CLASS_KIND_EFFECT);
  EXPECT_EQ(d.get_class_id(), ClassKeyC(0x18da039d, 0xa74b471f));
  EXPECT_EQ(d.get_class_id(), IMAGE_DEFAULT_EFFECT_ID);
  EXPECT_EQ(d.get_family_id(), ClassFamilyIdC(FAMILY_EFFECT));
  EXPECT_STREQ(d.get_name(), "X-Image");
  EXPECT_STREQ(d.get_description(), "X-Image effect");
  EXPECT_STREQ(d.get_help_document(), "res://img_help.html");
  EXPECT_EQ(d.get_extension_count(), 0);
  ASSERT_EQ(d.get_driver_requirement_count(), 1);
  EXPECT_EQ(d.get_driver_requirement(0), ClassKeyC(0, 10000));
  // make_object returns a plain PluginObjectC. It is checked through dynamic_cast and given back
  // through release(), not delete.
  PluginObjectC* object = d.make_object();
  auto* fx = dynamic_cast<XImageEffectC*>(object);
  ASSERT_NE(fx, nullptr);
  EXPECT_STREQ(fx->get_class_name(), "X-Image");
  EXPECT_EQ(fx->get_class_id(), IMAGE_DEFAULT_EFFECT_ID);
  EXPECT_EQ(fx->get_family_id(), ClassFamilyIdC(FAMILY_EFFECT));
  object->release();
}

// Changed values in every group survive save, load and save byte for byte.
TEST(XImageStorage, SaveLoadSaveIsByteIdentical) {
  XImagePtrT fx = make_ximage();
  fx->set_name("New X-Image");
  // The name and a value in each of the five groups are changed, so the byte comparison covers
  // data that differs from the defaults.
  set_vec2(fx->get_param_group(TRANSFORM), POSITION, {320, 240});
  set_float(fx->get_param_group(TRANSFORM), ROTATION, 12.5f);
  set_color(fx->get_param_group(ATTRIBUTES), FILL_COLOR, {0.5f, 0.25f, 1, 0.75f});
  set_int(fx->get_param_group(ATTRIBUTES), SELECTION, 3);
  set_render(*fx, RENDER_ID_BLENDING, 1);
  set_int(fx->get_param_group(BORDER), 0, 1);
  set_vec2(fx->get_param_group(BORDER), 6, {-2, 3});
  set_int(fx->get_param_group(BLUR), TRAIL_ID_ENABLED, 1);
  set_float(fx->get_param_group(BLUR), 10, 45);

  const std::vector<uint8_t> bytes = saved_bytes(*fx);
  const auto heads = chunk_heads(bytes);
  // Six chunks are expected, with ids 0x1000 to 0x6000 in that order and each at version 1.
  ASSERT_EQ(heads.size(), 6u);
  const uint32_t ids[] = {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(heads[i].m_ui32Id, ids[i]);
    EXPECT_EQ(heads[i].m_ui32Version, 1u);
  }

  XImagePtrT loaded(new XImageEffectC());
  ChunkSourceC src(bytes);
  EXPECT_TRUE(status_succeeded(src.load(*loaded)));
  EXPECT_STREQ(loaded->get_name(), "New X-Image");
  // Saving the loaded effect must give the very same bytes, so every value written is read back.
  EXPECT_EQ(saved_bytes(*loaded), bytes);
}

// Chunks in another order, of another version or unknown: the known ones
// of version 1 are read wherever they stand.
TEST(XImageStorage, LoadTakesChunksInAnyOrder) {
  XImagePtrT source = make_ximage();
  set_int(source->get_param_group(BORDER), 2, 9);
  set_vec2(source->get_param_group(TRANSFORM), SCALE, {3, 4});
  const std::vector<uint8_t> bytes = saved_bytes(*source);
  const auto heads = chunk_heads(bytes);
  // Each slice runs from the chunk's offset over its size, header included. That is why byte 4 of
  // the border slice can stand for its version below.
  auto chunk = [&](int i) {
    return std::vector<uint8_t>(bytes.begin() + heads[i].m_uiOffset,
                                bytes.begin() + heads[i].m_uiOffset + heads[i].m_ui32Size);
  };
  ByteBuilderC input;
  // Chunks are fed back as 5, 3, 1, 0; chunk 2 is left out, and chunk 4 follows only with its
  // version changed.
  for (int i : {5, 3, 1, 0}) {
    const auto c = chunk(i);
    input.raw(c.data(), c.size());
  }
  // The border chunk as version 2 is skipped, as is an unknown id.
  std::vector<uint8_t> border = chunk(4);
  border[4] = 2;
  input.raw(border.data(), border.size());
  // The unknown chunk carries a single u32, so the loader has to step past a body it does not
  // know.
  input.chunk(0x7000, 1, ByteBuilderC().u32(1));

  XImagePtrT loaded(new XImageEffectC());
  ChunkSourceC src(input);
  EXPECT_TRUE(status_succeeded(src.load(*loaded)));
  Vec2C scale;
  // Scale (3, 4) coming back shows its chunk was read even though it stood out of order.
  param_of<Vec2ParamC>(loaded->get_param_group(TRANSFORM), SCALE)->get_value(0, &scale);
  EXPECT_EQ(scale, (Vec2C{3, 4}));
  // The skipped border chunk left the default size.
  set_int(loaded->get_param_group(BORDER), 0, 1);
  loaded->get_border_group()->eval(0);
  EXPECT_EQ(loaded->get_border_group()->get_size(), 2);
}

// A clone owns copies of all five groups; an undo snapshot shares them.
TEST(XImageCopies, CloneAndUndoSnapshot) {
  XImagePtrT fx = make_ximage();
  set_vec2(fx->get_param_group(TRANSFORM), POSITION, {5, 6});
  // make_ximage gives no picture here, so each quad is the 50 x 50 one: position (5, 6) less 25
  // gives (-20, -19), and the clone's (7, 8) gives (-18, -17).
  XImagePtrT clone(static_cast<XImageEffectC*>(fx->clone()));
  for (int i = 0; i < 5; ++i) EXPECT_NE(clone->get_param_group(i), fx->get_param_group(i)) << i;
  set_vec2(clone->get_param_group(TRANSFORM), POSITION, {7, 8});
  // The render group was never changed, yet the clone's copy saves to the same bytes, so the
  // values were copied along with the group.
  EXPECT_EQ(saved_bytes(*clone->get_param_group(RENDER)), saved_bytes(*fx->get_param_group(RENDER)));
  DeviceListC none;
  fx->eval_and_draw(0, &none, nullptr);
  clone->eval_and_draw(0, &none, nullptr);
  EXPECT_TRUE(is_near(fx->get_quads()[0].m_rImage.corners[0], {-20, -19}));
  EXPECT_TRUE(is_near(clone->get_quads()[0].m_rImage.corners[0], {-18, -17}));
  EXPECT_EQ(clone->get_default_param(DEFAULT_PARAM_POSITION),
            param_of<ParameterC>(clone->get_param_group(TRANSFORM), POSITION));

  // The snapshot holds the very same group objects as fx. Drawing fx after the snapshot's release
  // still gives (-20, -19).
  auto* snapshot = static_cast<XImageEffectC*>(fx->clone_for_undo());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(snapshot->get_param_group(i), fx->get_param_group(i)) << i;
  snapshot->release();
  fx->eval_and_draw(0, &none, nullptr);
  EXPECT_TRUE(is_near(fx->get_quads()[0].m_rImage.corners[0], {-20, -19}));
}

}  // namespace
