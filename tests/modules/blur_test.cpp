// The blur module as the player meets it: the real shared object loaded
// through PluginModuleC, its effect made by the registry and drawn under Mesa
// above a quad effect in the same layer, pixels read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "modules/module_frame_support.h"
#include "opengl/opengl_device.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "player/player.h"
#include "plugin/class_desc.h"
#include "plugin/plugin_module.h"
#include "support/byte_builder.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_layer.h"

namespace {

const ClassKeyC BLUR_ID{0xc7826fd6, 0x4ab048d8};

class BlurModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_rModule.load_module(KALINDRO_BLUR_MODULE));
    m_pDesc = m_rModule.query_class_desc(0);
    ASSERT_NE(m_pDesc, nullptr);
  }

  // Every parameter a test touches, found by group index and parameter id.
  template <typename ParamT>
  static ParamT* param(EffectC* effect, int group, int32_t id) {
    auto* list = dynamic_cast<ParamListGroupC*>(effect->get_param_group(group));
    return list ? dynamic_cast<ParamT*>(list->find_param(id)) : nullptr;
  }

  EffectC* make_blur() {
    auto* blur = dynamic_cast<EffectC*>(m_pDesc->make_object());
    EXPECT_NE(blur, nullptr);
    return blur;
  }

  // The module outlives every object it made (the player is destroyed first).
  PluginModuleC m_rModule;
  PluginClass::ClassDescC* m_pDesc = nullptr;
};

TEST_F(BlurModuleTest, ExportsAndDescriptor) {
  EXPECT_EQ(m_rModule.query_api_version(), 7);
  EXPECT_EQ(m_rModule.query_class_count(), 1);
  EXPECT_EQ(m_rModule.query_class_desc(1), nullptr);
  EXPECT_EQ(std::string(m_rModule.query_module_text()).rfind("BlurPlugin.dll - Blur Effect plugin", 0), 0u);
  EXPECT_EQ(m_pDesc->get_kind(), PluginClass::CLASS_KIND_EFFECT);
  EXPECT_EQ(m_pDesc->get_class_id(), BLUR_ID);
  EXPECT_EQ(m_pDesc->get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_STREQ(m_pDesc->get_name(), "Blur");
  EXPECT_STREQ(m_pDesc->get_description(), "Blur Effect");
  EXPECT_STREQ(m_pDesc->get_help_document(), "res://BlurHelp.html");
  EXPECT_EQ(m_pDesc->get_extension_count(), 0);
  ASSERT_EQ(m_pDesc->get_driver_requirement_count(), 1);
  EXPECT_EQ(m_pDesc->get_driver_requirement(0), ClassKeyC(0, 10000));
}

TEST_F(BlurModuleTest, GroupsAndParameters) {
  std::unique_ptr<EffectC, void (*)(EffectC*)> blur(make_blur(), [](EffectC* e) { e->release(); });
  EXPECT_STREQ(blur->get_class_name(), "Blur");
  EXPECT_EQ(blur->get_class_id(), BLUR_ID);
  ASSERT_EQ(blur->get_param_group_count(), 2);
  EXPECT_STREQ(blur->get_param_group(0)->get_name(), "Transform");
  EXPECT_EQ(blur->get_param_group(0)->get_group_id(), 0);
  EXPECT_STREQ(blur->get_param_group(1)->get_name(), "Attributes");
  EXPECT_EQ(blur->get_param_group(1)->get_group_id(), 1);
  EXPECT_EQ(blur->get_param_group(2), nullptr);

  struct Row {
    int group;
    int32_t id;
    const char* name;
    uint32_t style;
    float increment;
  };
  const Row rows[] = {{0, 0, "Position", 129, 0.1f}, {0, 1, "Pivot", 769, 0.1f}, {0, 2, "Scale", 33, 0.01f},
                      {1, 0, "Size", 1, 0.1f},       {1, 1, "Direction", 2, 1}, {1, 2, "Feedback", 33, 0.01f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ParameterC* p = param<ParameterC>(blur.get(), r.group, r.id);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->get_name(), r.name);
    EXPECT_EQ(p->get_style(), r.style);
    EXPECT_FLOAT_EQ(p->get_increment(), r.increment);
  }
  Vec2C v;
  param<Vec2ParamC>(blur.get(), 0, 2)->get_value(0, &v);
  EXPECT_EQ(v, (Vec2C{1, 1}));
  auto* size = param<FloatParamC>(blur.get(), 1, 0);
  float f = 0;
  size->get_value(0, &f);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(size->get_min(), 0.0f);
  EXPECT_EQ(size->get_max(), 32.0f);
  const float big = 40;
  size->set_value(0, &big);
  size->get_value(0, &f);
  EXPECT_EQ(f, 32.0f);  // clamped
  auto* direction = param<IntParamC>(blur.get(), 1, 1);
  ASSERT_EQ(direction->get_label_count(), 3);
  EXPECT_STREQ(direction->get_label_name(0), "Horizontal");
  EXPECT_STREQ(direction->get_label_name(1), "Vertical");
  EXPECT_STREQ(direction->get_label_name(2), "Both");
  EXPECT_EQ(direction->get_label_value(2), 2);
  auto* feedback = param<FloatParamC>(blur.get(), 1, 2);
  EXPECT_EQ(feedback->get_max(), 1.0f);

  EXPECT_EQ(blur->get_default_param(DEFAULT_PARAM_POSITION), param<ParameterC>(blur.get(), 0, 0));
  EXPECT_EQ(blur->get_default_param(DEFAULT_PARAM_SCALE), param<ParameterC>(blur.get(), 0, 2));
  EXPECT_EQ(blur->get_default_param(DEFAULT_PARAM_PIVOT), param<ParameterC>(blur.get(), 0, 1));
  EXPECT_EQ(blur->get_default_param(DEFAULT_PARAM_ROTATION), nullptr);
}

// A clone owns copies of both groups; an undo copy shares them and leaves
// them alone when it goes.
TEST_F(BlurModuleTest, CloneCopiesAndUndoCopySharesTheGroups) {
  std::unique_ptr<EffectC, void (*)(EffectC*)> blur(make_blur(), [](EffectC* e) { e->release(); });
  const float size = 6;
  param<FloatParamC>(blur.get(), 1, 0)->set_value(0, &size);

  auto* clone = dynamic_cast<EffectC*>(blur->clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->get_param_group(1), blur->get_param_group(1));
  float f = 0;
  param<FloatParamC>(clone, 1, 0)->get_value(0, &f);
  EXPECT_EQ(f, 6.0f);
  const float other = 2;
  param<FloatParamC>(clone, 1, 0)->set_value(0, &other);
  param<FloatParamC>(blur.get(), 1, 0)->get_value(0, &f);
  EXPECT_EQ(f, 6.0f);
  clone->release();

  auto* snapshot = dynamic_cast<EffectC*>(blur->clone_for_undo());
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->get_param_group(0), blur->get_param_group(0));
  EXPECT_EQ(snapshot->get_param_group(1), blur->get_param_group(1));
  EXPECT_EQ(snapshot->get_default_param(DEFAULT_PARAM_POSITION), blur->get_default_param(DEFAULT_PARAM_POSITION));
  snapshot->release();
  param<FloatParamC>(blur.get(), 1, 0)->get_value(0, &f);
  EXPECT_EQ(f, 6.0f);
}

// Without a device nothing is drawn, but the placement is still worked out:
// p -> ((p + pivot) * scale) + position.
TEST_F(BlurModuleTest, PlacementBoxAndHitTestWithoutDevice) {
  std::unique_ptr<EffectC, void (*)(EffectC*)> blur(make_blur(), [](EffectC* e) { e->release(); });
  const Vec2C position{10, 20}, pivot{5, 0}, scale{2, 1};
  param<Vec2ParamC>(blur.get(), 0, 0)->set_value(0, &position);
  param<Vec2ParamC>(blur.get(), 0, 1)->set_value(0, &pivot);
  param<Vec2ParamC>(blur.get(), 0, 2)->set_value(0, &scale);
  DeviceListC devices;
  blur->eval_and_draw(0, &devices, nullptr);
  const Rect2C box = blur->get_bounding_box();
  EXPECT_EQ(box.min, (Vec2C{-30, -5}));
  EXPECT_EQ(box.max, (Vec2C{70, 45}));
  struct Case {
    Vec2C p;
    bool hit;
  };
  const Case cases[] = {{{0, 0}, true},    {{-30, 0}, true},  {{0, -5}, true},   {{70, 0}, false},
                        {{0, 45}, false},  {{-31, 0}, false}, {{69.9f, 44.9f}, true}, {{100, 100}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(blur->hit_test(c.p), c.hit) << c.p.x << ", " << c.p.y;
  }
}

TEST_F(BlurModuleTest, SaveLoadSaveIsByteIdentical) {
  std::unique_ptr<EffectC, void (*)(EffectC*)> blur(make_blur(), [](EffectC* e) { e->release(); });
  blur->set_name("soft edge");
  const Vec2C position{12.5f, -3}, scale{1.5f, 0.5f};
  param<Vec2ParamC>(blur.get(), 0, 0)->set_value(0, &position);
  param<Vec2ParamC>(blur.get(), 0, 2)->set_value(0, &scale);
  const float size = 4.5f, feedback = 0.25f;
  const int32_t direction = 2;
  param<FloatParamC>(blur.get(), 1, 0)->set_value(0, &size);
  param<IntParamC>(blur.get(), 1, 1)->set_value(0, &direction);
  param<FloatParamC>(blur.get(), 1, 2)->set_value(0, &feedback);

  MemoryChunkWriterC first;
  EXPECT_EQ(blur->save(&first), STATUS_OK);
  // Three top-level chunks, 0x1000, 0x2000 and 0x3000, all version 1.
  const std::vector<uint8_t>& bytes = first.get_data();
  size_t at = 0;
  for (uint32_t id : {0x1000u, 0x2000u, 0x3000u}) {
    ASSERT_LE(at + 12, bytes.size());
    uint32_t header[3];
    std::memcpy(header, bytes.data() + at, sizeof header);
    EXPECT_EQ(header[0], id);
    EXPECT_EQ(header[1], 1u);
    at += header[2];
  }
  EXPECT_EQ(at, bytes.size());

  ByteBuilderC inner;
  inner.raw(bytes.data(), bytes.size());
  const std::vector<uint8_t> file = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
  MemoryChunkReaderC reader;
  ASSERT_EQ(reader.open_memory(file.data(), file.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), STATUS_OK);
  ASSERT_EQ(reader.begin_chunk(), STATUS_OK);
  std::unique_ptr<EffectC, void (*)(EffectC*)> loaded(make_blur(), [](EffectC* e) { e->release(); });
  EXPECT_TRUE(status_succeeded(loaded->load(&reader)));
  reader.end_chunk();

  EXPECT_STREQ(loaded->get_name(), "soft edge");
  float f = 0;
  param<FloatParamC>(loaded.get(), 1, 0)->get_value(0, &f);
  EXPECT_EQ(f, 4.5f);
  MemoryChunkWriterC second;
  EXPECT_EQ(loaded->save(&second), STATUS_OK);
  EXPECT_EQ(second.get_data(), bytes);
}

// A frame: a white 20 x 20 quad (pixels 90..109) in the middle of the blur's
// box (75..125 in both axes; a pixel a layout unit), black around it.
class BlurFrameTest : public BlurModuleTest {
 protected:
  void SetUp() override {
    BlurModuleTest::SetUp();
    if (HasFatalFailure()) return;
    // The quad is there until t = 100 only.
    m_rFrame.start(m_pDesc, BLUR_ID, 100);
    if (HasFatalFailure()) return;
    m_pPlayer = m_rFrame.m_pPlayer.get();
    m_pDevice = m_rFrame.m_pDevice;
    m_pQuad = m_rFrame.m_pQuad;
    m_pBlur = m_rFrame.m_pEffect;
    const Vec2C quad_position{90, 90}, quad_size{20, 20};
    m_pQuad->m_pPosition->set_value(0, &quad_position);
    m_pQuad->m_pSize->set_value(0, &quad_size);
    const Vec2C blur_position{100, 100};
    param<Vec2ParamC>(m_pBlur, 0, 0)->set_value(0, &blur_position);
  }
  void TearDown() override { m_rFrame.stop(); }

  void set_attributes(float size, int32_t direction, float feedback) {
    param<FloatParamC>(m_pBlur, 1, 0)->set_value(0, &size);
    param<IntParamC>(m_pBlur, 1, 1)->set_value(0, &direction);
    param<FloatParamC>(m_pBlur, 1, 2)->set_value(0, &feedback);
  }

  // The red channel of the frame at `t`, indexed [y from the bottom][x].
  std::vector<std::vector<int>> frame(int32_t t) {
    m_rFrame.m_pSession->draw(t);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(m_pDevice->read_frame_rgb(rgb, w, h));
    m_pDevice->flush();
    std::vector<std::vector<int>> red(h, std::vector<int>(w));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) red[y][x] = rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
    return red;
  }

  static long box_sum(const std::vector<std::vector<int>>& red) {
    long sum = 0;
    for (int y = 75; y < 125; ++y)
      for (int x = 75; x < 125; ++x) sum += red[y][x];
    return sum;
  }

  ModuleFrameC m_rFrame;
  PlayerC* m_pPlayer = nullptr;
  OpenGLDeviceC* m_pDevice = nullptr;
  EffectC* m_pBlur = nullptr;
  QuadEffectC* m_pQuad = nullptr;
};

TEST_F(BlurFrameTest, SizeZeroDrawsNothing) {
  set_attributes(0, 0, 0);
  const auto red = frame(50);
  EXPECT_EQ(red[90][90], 255);
  EXPECT_EQ(red[109][109], 255);
  EXPECT_EQ(red[100][110], 0);
  EXPECT_EQ(red[89][100], 0);
  EXPECT_EQ(box_sum(red), 20L * 20 * 255);
  // The box is placed all the same.
  EXPECT_EQ(m_pBlur->get_bounding_box().min, (Vec2C{75, 75}));
  EXPECT_EQ(m_pBlur->get_bounding_box().max, (Vec2C{125, 125}));
}

TEST_F(BlurFrameTest, SizeOneHorizontalRedrawsTheAreaUnchanged) {
  set_attributes(0, 0, 0);
  const auto plain = frame(50);
  set_attributes(1, 0, 0);
  const auto blurred = frame(50);
  int worst = 0;
  for (size_t y = 0; y < plain.size(); ++y)
    for (size_t x = 0; x < plain[y].size(); ++x) worst = std::max(worst, std::abs(plain[y][x] - blurred[y][x]));
  EXPECT_LE(worst, 1);
  EXPECT_EQ(blurred[100][109], 255);
  EXPECT_EQ(blurred[100][110], 0);
}

struct SpreadCase {
  float size;
  int32_t direction;
};

class BlurSpreadTest : public BlurFrameTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(BlurSpreadTest, KeepsTheBrightnessAndSpreadsTheEdge) {
  set_attributes(0, 0, 0);
  const auto plain = frame(50);
  set_attributes(GetParam().size, GetParam().direction, 0);
  const auto blurred = frame(50);
  // The weights sum to one: within a percent (each pass rounds on its own).
  const long expected = box_sum(plain);
  EXPECT_NEAR(static_cast<double>(box_sum(blurred)), static_cast<double>(expected), expected * 0.01);
  // The hard edges became soft: grey pixels where there were none...
  int grey = 0;
  for (int y = 75; y < 125; ++y)
    for (int x = 75; x < 125; ++x) grey += blurred[y][x] > 0 && blurred[y][x] < 255;
  EXPECT_GT(grey, 60);
  // ...while the middle of the quad and the box's corners keep their values.
  EXPECT_EQ(blurred[100][100], 255);
  EXPECT_EQ(blurred[76][76], 0);
  EXPECT_EQ(blurred[123][123], 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, BlurSpreadTest,
                         ::testing::Values(SpreadCase{8, 0}, SpreadCase{3, 2}, SpreadCase{6, 2}),
                         [](const ::testing::TestParamInfo<SpreadCase>& p) {
                           return "Size" + std::to_string(static_cast<int>(p.param.size)) + "Direction" +
                                  std::to_string(p.param.direction);
                         });

// Vertical passes soften the top and bottom edges only.
TEST_F(BlurFrameTest, VerticalPassesSoftenOnlyTopAndBottom) {
  set_attributes(0, 0, 0);
  const auto plain = frame(50);
  set_attributes(8, 1, 0);
  const auto blurred = frame(50);
  EXPECT_EQ(blurred[100][90], 255);
  EXPECT_EQ(blurred[100][89], 0);
  EXPECT_LT(blurred[108][100], 250);
  EXPECT_GT(blurred[111][100], 5);
  EXPECT_LT(blurred[91][100], 250);
  EXPECT_GT(blurred[88][100], 5);
  EXPECT_NEAR(static_cast<double>(box_sum(blurred)), static_cast<double>(box_sum(plain)), box_sum(plain) * 0.01);
}

// Box and margin partly left of the window: the copied area is clipped to
// x = 0 and the redraw still lands in place.
TEST_F(BlurFrameTest, AreaPartlyLeftOfTheWindow) {
  const Vec2C quad_position{0, 90}, blur_position{10, 100};
  m_pQuad->m_pPosition->set_value(0, &quad_position);
  param<Vec2ParamC>(m_pBlur, 0, 0)->set_value(0, &blur_position);
  set_attributes(0, 0, 0);
  const auto plain = frame(50);
  EXPECT_EQ(plain[100][0], 255);
  EXPECT_EQ(plain[100][20], 0);
  set_attributes(1, 0, 0);
  const auto same = frame(50);
  for (int y = 70; y < 130; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_LE(std::abs(same[y][x] - plain[y][x]), 1) << x << ", " << y;
  set_attributes(8, 0, 0);
  const auto blurred = frame(50);
  EXPECT_EQ(blurred[100][10], 255);
  EXPECT_LT(blurred[100][18], 250);
  EXPECT_GT(blurred[100][21], 5);
}

// The quad on the window's bottom edge, where the copied area starts. Of
// the nine passes of "Size" 3 "Both", those shifted up by less than half a
// pixel (rows 0, 2, 4, 5, 6 and 7 of the table: 0.75 y < 0.5) still cover the
// bottom row, and read its white with nothing of a border colour blended in:
// 31 + 5 x 28.
TEST_F(BlurFrameTest, CopiedAreaKeepsItsEdgeColour) {
  const Vec2C quad_position{90, 0}, blur_position{100, 10};
  m_pQuad->m_pPosition->set_value(0, &quad_position);
  param<Vec2ParamC>(m_pBlur, 0, 0)->set_value(0, &blur_position);
  set_attributes(3, 2, 0);
  const auto blurred = frame(50);
  EXPECT_EQ(blurred[0][100], 171);
  EXPECT_EQ(blurred[1][100], 255);
}

TEST_F(BlurFrameTest, FeedbackLeavesAFadingTrail) {
  set_attributes(1, 0, 0.5f);
  const auto first = frame(50);
  EXPECT_EQ(first[100][100], 255);
  // The quad is gone; the previous copy comes back at alpha 127 of 255.
  const auto second = frame(200);
  EXPECT_NEAR(second[100][100], 127, 2);
  EXPECT_EQ(second[100][115], 0);
  // And fades further with every frame.
  const auto third = frame(300);
  EXPECT_NEAR(third[100][100], 63, 2);
}

TEST_F(BlurFrameTest, WithoutFeedbackNoTrailIsLeft) {
  set_attributes(1, 0, 0.01f);
  frame(50);
  const auto second = frame(200);
  EXPECT_EQ(second[100][100], 0);
}

}  // namespace
