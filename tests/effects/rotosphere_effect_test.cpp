// RotoSphere: descriptor, groups and parameters, placement and hit test,
// chunks, copies, and the sphere drawn for real under Mesa (pixels read back,
// vertices counted through GL feedback).
#include "effects/rotosphere_effect.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "device/gl_test_support.h"
#include "effects/gl_state.h"
#include "effects/render_group.h"
#include "image/image_gl_support.h"
#include "image/png_importer.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"
#include "support/null_device.h"
#include "support/recording_undo.h"
#include "timeline/device_list.h"

namespace {

namespace fs = std::filesystem;

// ---- helpers ---------------------------------------------------------------

template <typename ParamT>
ParamT* param(EffectC* effect, int group, int32_t id) {
  auto* list = dynamic_cast<ParamListGroupC*>(effect->get_param_group(group));
  return list ? dynamic_cast<ParamT*>(list->find_param(id)) : nullptr;
}

enum GroupE { TRANSFORM = 0, ATTRIBUTES = 1, RENDER = 2, EFFECT = 3 };

void set_vec(EffectC* e, int32_t id, Vec2C v) { param<Vec2ParamC>(e, TRANSFORM, id)->set_value(0, &v); }
void set_float(EffectC* e, int group, int32_t id, float v) { param<FloatParamC>(e, group, id)->set_value(0, &v); }
void set_int(EffectC* e, int group, int32_t id, int32_t v) { param<IntParamC>(e, group, id)->set_value(0, &v); }
void set_fill(EffectC* e, RgbaColorC c) { param<ColorParamC>(e, ATTRIBUTES, 0)->set_value(0, &c); }

// Render group fields by position.
void set_render(RotoSphereEffectC& e, int field, int32_t v) {
  dynamic_cast<IntParamC*>(e.get_render_group()->get_param(field))->set_value(0, &v);
}

// Transform ids.
constexpr int32_t POSITION = 0, PIVOT = 1, ROTATION = 2, SCALE = 3;
// Effect ids.
constexpr int32_t X_ANGLE = 0, FOV = 6, SPHERE_SIZE = 7, DISTANCE = 8, MODE = 9, SLICES = 10, STACKS = 11;

// A test picture that remembers the file times it was updated with.
class UpdatedImageC : public TestImageC {
 public:
  UpdatedImageC() : TestImageC(TexturePipelineE::PLAIN) { give(flat_picture(4, 4, {255, 255, 255})); }
  void update(int file_time, DeviceListC*, TimeBaseC*) override { m_rFileTimes.push_back(file_time); }
  std::vector<int> m_rFileTimes;
};

// ---- descriptor, groups, parameters ----------------------------------------

TEST(RotoSphereClass, Descriptor) {
  const PluginClass::ClassDescC& d = PluginClass::ROTOSPHERE_EFFECT_DESC;
  EXPECT_STREQ(d.get_name(), "RotoSphere");
  EXPECT_STREQ(d.get_description(), "RotoSphere effect");
  EXPECT_EQ(d.get_kind(), PluginClass::CLASS_KIND_EFFECT);
  EXPECT_EQ(d.get_class_id(), ClassKeyC(0x28da139d, 0xa12b471f));
  EXPECT_EQ(d.get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_STREQ(d.get_help_document(), "res://rts_help.html");
  EXPECT_EQ(d.get_extension_count(), 0);
  ASSERT_EQ(d.get_driver_requirement_count(), 1);
  EXPECT_EQ(d.get_driver_requirement(0), ClassKeyC(0, 10000));
  PluginObjectC* object = d.make_object();
  auto* sphere = dynamic_cast<RotoSphereEffectC*>(object);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->get_class_id(), d.get_class_id());
  EXPECT_STREQ(sphere->get_class_name(), "RotoSphere");
  EXPECT_EQ(sphere->get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_EQ(sphere->param_changed(0, 0, 0), 0);
  object->release();
}

TEST(RotoSphereClass, GroupsInOrder) {
  RotoSphereEffectC e;
  ASSERT_EQ(e.get_param_group_count(), 4);
  const std::tuple<const char*, int32_t, int> groups[] = {
      {"Transform", 0, 4}, {"Attributes", 1, 2}, {"Render", 0, 48}, {"Effect", 3, 12}};
  for (int i = 0; i < 4; ++i) {
    const auto& [name, id, count] = groups[i];
    ParamGroupC* g = e.get_param_group(i);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->get_name(), name);
    EXPECT_EQ(g->get_group_id(), id);
    EXPECT_EQ(g->get_param_count(), count);
    EXPECT_EQ(g->get_effect(), &e);
  }
  EXPECT_EQ(e.get_param_group(2), e.get_render_group());
  EXPECT_EQ(e.get_param_group(4), nullptr);
  EXPECT_EQ(e.get_param_group(-1), nullptr);
}

TEST(RotoSphereClass, ParametersAndTheirConstruction) {
  RotoSphereEffectC e;
  struct Row {
    int group;
    int32_t id;
    const char* name;
    int32_t type;
    uint32_t style;
    float def;  // first component
    float increment;
  };
  const Row rows[] = {
      {TRANSFORM, 0, "Position", PARAM_TYPE_VECTOR2, 129, 0, 0.1f},
      {TRANSFORM, 1, "Pivot", PARAM_TYPE_VECTOR2, 769, 0, 0.1f},
      {TRANSFORM, 2, "Rotation", PARAM_TYPE_FLOAT, 65, 180, 1},
      {TRANSFORM, 3, "Scale", PARAM_TYPE_VECTOR2, 33, 1, 0.01f},
      {ATTRIBUTES, 0, "Fill Color", PARAM_TYPE_COLOR, 16, 1, 1.0f / 256},
      {ATTRIBUTES, 1, "Source", PARAM_TYPE_FILE, 8, 0, 1},
      {EFFECT, 0, "X Angle", PARAM_TYPE_FLOAT, 65, 0, 1},
      {EFFECT, 1, "Y Angle", PARAM_TYPE_FLOAT, 65, 0, 1},
      {EFFECT, 2, "Z Angle", PARAM_TYPE_FLOAT, 65, 0, 1},
      {EFFECT, 3, "X Speed", PARAM_TYPE_FLOAT, 65, 45, 1},
      {EFFECT, 4, "Y Speed", PARAM_TYPE_FLOAT, 65, 30, 1},
      {EFFECT, 5, "Z Speed", PARAM_TYPE_FLOAT, 65, 0, 1},
      {EFFECT, 6, "FOV", PARAM_TYPE_FLOAT, 1, 45, 1},
      {EFFECT, 7, "Sphere Size", PARAM_TYPE_FLOAT, 1, 1, 1},
      {EFFECT, 8, "Sphere Distance", PARAM_TYPE_FLOAT, 1, -5, 1},
      {EFFECT, 9, "Mode", PARAM_TYPE_INT, 2, 0, 1},
      {EFFECT, 10, "Slices", PARAM_TYPE_INT, 1, 8, 1},
      {EFFECT, 11, "Stacks", PARAM_TYPE_INT, 1, 8, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ParameterC* p = param<ParameterC>(&e, r.group, r.id);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->get_name(), r.name);
    EXPECT_EQ(p->get_type(), r.type);
    EXPECT_EQ(p->get_style(), r.style);
    EXPECT_FLOAT_EQ(p->get_increment(), r.increment);
    EXPECT_TRUE(p->get_flags() & PARAM_ANIMATABLE);
    // Only "Mode" (and the colour, always) is limited.
    if (r.type != PARAM_TYPE_COLOR) {
      EXPECT_EQ(p->is_clamped(), r.id == MODE && r.group == EFFECT);
    }
    float first = 0;
    if (auto* v = dynamic_cast<Vec2ParamC*>(p)) {
      Vec2C value;
      v->get_value(0, &value);
      EXPECT_EQ(value.x, value.y);
      first = value.x;
    } else if (auto* f = dynamic_cast<FloatParamC*>(p)) {
      f->get_value(0, &first);
    } else if (auto* i = dynamic_cast<IntParamC*>(p)) {
      int32_t value = 0;
      i->get_value(0, &value);
      first = static_cast<float>(value);
    } else if (auto* c = dynamic_cast<ColorParamC*>(p)) {
      RgbaColorC value;
      c->get_value(0, &value);
      EXPECT_EQ(value, (RgbaColorC{1, 1, 1, 1}));
      first = value.r;
    }
    EXPECT_EQ(first, r.def);
  }
  auto* mode = param<IntParamC>(&e, EFFECT, MODE);
  ASSERT_EQ(mode->get_label_count(), 3);
  EXPECT_STREQ(mode->get_label_name(0), "Fill");
  EXPECT_STREQ(mode->get_label_name(1), "Lines");
  EXPECT_STREQ(mode->get_label_name(2), "Points");
  EXPECT_EQ(mode->get_min(), 0);
  EXPECT_EQ(mode->get_max(), 2);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  EXPECT_EQ(source->get_family_filter(), ClassFamilyIdC(0x02000001));
  EXPECT_EQ(source->get_class_filter(), ClassKeyC());
  EXPECT_EQ(source->get_file_at(0), nullptr);

  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_POSITION), param<ParameterC>(&e, TRANSFORM, POSITION));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_ROTATION), param<ParameterC>(&e, TRANSFORM, ROTATION));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_SCALE), param<ParameterC>(&e, TRANSFORM, SCALE));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_PIVOT), param<ParameterC>(&e, TRANSFORM, PIVOT));
  EXPECT_EQ(e.get_default_param(0), nullptr);
  EXPECT_EQ(e.get_default_param(5), nullptr);
}

TEST(RotoSphereClass, DefaultFileGoesToSourceThroughItsFilter) {
  RotoSphereEffectC e;
  UpdatedImageC image;
  FileHandleC picture;
  picture.set_importable(&image);
  RecordingUndoC undo;
  e.set_undo_quiet(&undo);
  e.set_default_file(0, &picture);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  EXPECT_EQ(source->get_file_at(0), &picture);
  EXPECT_EQ(source->get_undo(), nullptr);  // lent for the call only
  FileHandleC empty;                       // no importable: filtered out
  e.set_default_file(0, &empty);
  EXPECT_EQ(source->get_file_at(0), nullptr);
}

// ---- placement and hit test --------------------------------------------------

struct PlaceCase {
  const char* name;
  bool image;
  Vec2C position;
  Vec2C pivot;
  Vec2C scale;
  float rotation;
  Vec2C corners[4];  // bottom-left, bottom-right, top-right, top-left
};

const PlaceCase PLACE_CASES[] = {
    {"DefaultWithoutImage", false, {0, 0}, {0, 0}, {1, 1}, 180,
     {{-3200, -3200}, {3200, -3200}, {3200, 3200}, {-3200, 3200}}},
    {"DefaultWithImage", true, {0, 0}, {0, 0}, {1, 1}, 180, {{-128, -128}, {128, -128}, {128, 128}, {-128, 128}}},
    {"PositionAndScale", true, {320, 240}, {0, 0}, {0.5f, 1}, 180,
     {{256, 112}, {384, 112}, {384, 368}, {256, 368}}},
    // The pivot moves the rectangle before scaling: ((p + (1, 0)) * (64, 128)).
    {"PivotBeforeScale", true, {0, 0}, {1, 0}, {0.5f, 1}, 180, {{0, -128}, {128, -128}, {128, 128}, {0, 128}}},
    {"RotationLeavesTheRectangle", true, {320, 240}, {0, 0}, {0.5f, 1}, 90,
     {{256, 112}, {384, 112}, {384, 368}, {256, 368}}},
    {"MirroredScale", true, {0, 0}, {0, 0}, {-1, 1}, 180, {{128, -128}, {-128, -128}, {-128, 128}, {128, 128}}},
};

class RotoSpherePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RotoSpherePlaceTest, CornersBoxAndTransformWithoutDevice) {
  const PlaceCase& c = GetParam();
  RotoSphereEffectC e;
  UpdatedImageC image;
  FileHandleC picture;
  picture.set_importable(&image);
  if (c.image) e.set_default_file(0, &picture);
  set_vec(&e, POSITION, c.position);
  set_vec(&e, PIVOT, c.pivot);
  set_vec(&e, SCALE, c.scale);
  set_float(&e, TRANSFORM, ROTATION, c.rotation);
  DeviceListC devices;
  e.eval_and_draw(77, &devices, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.get_corners()[i], c.corners[i]) << "corner " << i;
  }
  Vec2C lo = c.corners[0], hi = c.corners[0];
  for (const Vec2C& p : c.corners) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  EXPECT_EQ(e.get_bounding_box(), Rect2C(lo, hi));
  EXPECT_EQ(e.get_last_time(), 77);
  // The matrix places the unit corner (1, 1) at the third corner.
  const auto* m = static_cast<const Affine2C*>(e.get_transform());
  const float half = c.image ? 1.0f : 25.0f;
  EXPECT_EQ(m->transform_point({half, half}), c.corners[2]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotoSpherePlaceTest, ::testing::ValuesIn(PLACE_CASES),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

TEST(RotoSpherePlace, TransformOfPositionAndScale) {
  RotoSphereEffectC e;
  set_vec(&e, POSITION, {320, 240});
  set_vec(&e, SCALE, {0.5f, 1});
  e.eval_and_draw(0, nullptr, nullptr);
  EXPECT_EQ(*static_cast<const Affine2C*>(e.get_transform()), Affine2C({64, 0}, {0, 128}, {320, 240}));
}

TEST(RotoSpherePlace, TheImageIsUpdatedWithTheFileTime) {
  RotoSphereEffectC e;
  UpdatedImageC image;
  FileHandleC picture;
  picture.set_importable(&image);
  e.set_default_file(0, &picture);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  source->set_frame_offset(0, 10);
  source->set_speed(0, 0.5f);
  DeviceListC devices;
  e.eval_and_draw(31, &devices, nullptr);
  EXPECT_EQ(image.m_rFileTimes, std::vector<int>{20});
}

TEST(RotoSpherePlace, HitTestEdges) {
  RotoSphereEffectC e;
  UpdatedImageC image;
  FileHandleC picture;
  picture.set_importable(&image);
  e.set_default_file(0, &picture);
  set_vec(&e, POSITION, {320, 240});
  set_vec(&e, SCALE, {0.5f, 1});
  set_float(&e, TRANSFORM, ROTATION, 90);  // turns the picture, not the rectangle
  e.eval_and_draw(0, nullptr, nullptr);
  const std::pair<Vec2C, bool> cases[] = {
      {{320, 240}, true},  {{256, 240}, true},    {{320, 112}, true},  {{384, 240}, false},
      {{320, 368}, false}, {{255.9f, 240}, false}, {{383.9f, 367.9f}, true}, {{420, 240}, false},
      {{320, 100}, false},
  };
  for (const auto& [p, hit] : cases) EXPECT_EQ(e.hit_test(p), hit) << p.x << ", " << p.y;
}

// ---- chunks and copies ------------------------------------------------------

std::vector<std::pair<uint32_t, uint32_t>> top_chunks(const std::vector<uint8_t>& bytes) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  size_t at = 0;
  while (at + 12 <= bytes.size()) {
    uint32_t h[3];
    std::memcpy(h, bytes.data() + at, 12);
    out.emplace_back(h[0], h[1]);
    if (h[2] < 12) break;
    at += h[2];
  }
  EXPECT_EQ(at, bytes.size());
  return out;
}

uint32_t load_effect(EffectC& e, const std::vector<uint8_t>& payload) {
  static std::vector<uint8_t> file;
  ByteBuilderC inner;
  inner.raw(payload.data(), payload.size());
  file = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
  MemoryChunkReaderC reader;
  EXPECT_EQ(reader.open_memory(file.data(), file.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), STATUS_OK);
  EXPECT_EQ(reader.begin_chunk(), STATUS_OK);
  const uint32_t status = e.load(&reader);
  reader.end_chunk();
  return status;
}

TEST(RotoSphereChunks, SaveLoadSaveIsByteIdentical) {
  RotoSphereEffectC e;
  e.set_name("globe");
  set_vec(&e, POSITION, {12.5f, -3});
  set_float(&e, EFFECT, DISTANCE, -12);
  set_int(&e, EFFECT, MODE, 2);
  set_int(&e, EFFECT, SLICES, 24);
  set_fill(&e, {1, 0.5f, 0.25f, 1});
  set_render(e, RENDER_BLENDING, 1);
  MemoryChunkWriterC first;
  EXPECT_EQ(e.save(&first), STATUS_OK);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x1000, 1}, {0x2000, 1}, {0x3000, 1}, {0x4000, 1}, {0x5000, 1}};
  EXPECT_EQ(top_chunks(first.get_data()), expected);

  RotoSphereEffectC loaded;
  EXPECT_TRUE(status_succeeded(load_effect(loaded, first.get_data())));
  EXPECT_STREQ(loaded.get_name(), "globe");
  float distance = 0;
  param<FloatParamC>(&loaded, EFFECT, DISTANCE)->get_value(0, &distance);
  EXPECT_EQ(distance, -12.0f);
  loaded.get_render_group()->eval(0);
  EXPECT_EQ(loaded.get_render_group()->get_state().m_i32Blending, 1);
  MemoryChunkWriterC second;
  EXPECT_EQ(loaded.save(&second), STATUS_OK);
  EXPECT_EQ(second.get_data(), first.get_data());
}

TEST(RotoSphereChunks, OtherIdsAndVersionsAreSkipped) {
  RotoSphereEffectC source;
  set_int(&source, EFFECT, SLICES, 24);
  set_vec(&source, POSITION, {5, 6});
  // Its "Effect" group under version 2 and under an unknown id; "Transform" as it is.
  MemoryChunkWriterC effect_group, transform_group;
  source.get_param_group(EFFECT)->save(&effect_group);
  source.get_param_group(TRANSFORM)->save(&transform_group);
  ByteBuilderC effect_bytes, transform_bytes;
  effect_bytes.raw(effect_group.get_data().data(), effect_group.get_data().size());
  transform_bytes.raw(transform_group.get_data().data(), transform_group.get_data().size());
  const std::vector<uint8_t> payload = ByteBuilderC()
                                           .chunk(0x5000, 2, effect_bytes)
                                           .chunk(0x6000, 1, effect_bytes)
                                           .chunk(0x2000, 1, transform_bytes)
                                           .bytes();
  RotoSphereEffectC e;
  EXPECT_TRUE(status_succeeded(load_effect(e, payload)));
  int32_t slices = 0;
  param<IntParamC>(&e, EFFECT, SLICES)->get_value(0, &slices);
  EXPECT_EQ(slices, 8);
  Vec2C position;
  param<Vec2ParamC>(&e, TRANSFORM, POSITION)->get_value(0, &position);
  EXPECT_EQ(position, (Vec2C{5, 6}));
}

TEST(RotoSphereCopies, CloneCopiesTheGroupsUndoCopySharesThem) {
  RotoSphereEffectC e;
  set_float(&e, EFFECT, FOV, 60);
  set_render(e, RENDER_LIGHTING, 1);
  auto* clone = dynamic_cast<RotoSphereEffectC*>(e.clone());
  ASSERT_NE(clone, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(clone->get_param_group(i), e.get_param_group(i));
  float fov = 0;
  param<FloatParamC>(clone, EFFECT, FOV)->get_value(0, &fov);
  EXPECT_EQ(fov, 60.0f);
  clone->get_render_group()->eval(0);
  EXPECT_EQ(clone->get_render_group()->get_state().m_i32Lighting, 1);
  set_float(clone, EFFECT, FOV, 10);  // the clone's own parameter
  EXPECT_EQ(clone->get_default_param(DEFAULT_PARAM_ROTATION), param<ParameterC>(clone, TRANSFORM, ROTATION));
  clone->release();
  param<FloatParamC>(&e, EFFECT, FOV)->get_value(0, &fov);
  EXPECT_EQ(fov, 60.0f);

  auto* snapshot = dynamic_cast<RotoSphereEffectC*>(e.clone_for_undo());
  ASSERT_NE(snapshot, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(snapshot->get_param_group(i), e.get_param_group(i));
  EXPECT_EQ(snapshot->get_default_param(DEFAULT_PARAM_SCALE), e.get_default_param(DEFAULT_PARAM_SCALE));
  snapshot->release();
  param<FloatParamC>(&e, EFFECT, FOV)->get_value(0, &fov);  // still alive
  EXPECT_EQ(fov, 60.0f);
}

// ---- drawing ---------------------------------------------------------------

fs::path png_dir() { return fs::path(__FILE__).parent_path().parent_path() / "data" / "png"; }

// A 640 x 480 window over a 640 x 480 layout (a pixel a unit), blue
// background; the sphere's standard place: an image (or, without one,
// Scale 0.04, which gives the same size) at (320, 240), so the box is
// (192, 112)-(448, 368); the sphere 20 units away, seen from outside (back
// faces culled), inside the effect's scissor box.
class RotoSphereFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    ASSERT_TRUE(open_window(*m_pDevice, 640, 480, 640, 480));
    begin_frame(*m_pDevice, {0, 0, 1, 1});
    m_bInFrame = true;
    m_rPicture.set_importable(&m_rImage);
    set_vec(&m_rSphere, POSITION, {320, 240});
    set_float(&m_rSphere, EFFECT, DISTANCE, -20);
    set_render(m_rSphere, RENDER_CULLING, 0);
    set_render(m_rSphere, RENDER_SCISSOR_TEST, -1);
  }
  void TearDown() override {
    if (m_bInFrame) end_frame(*m_pDevice);
  }

  void use_image(ImportableC* image) {
    m_rPicture.set_importable(image);
    m_rSphere.set_default_file(0, &m_rPicture);
  }
  void without_image() { set_vec(&m_rSphere, SCALE, {0.04f, 0.04f}); }

  FrameC draw(int32_t t = 0) {
    m_rSphere.eval_and_draw(t, &m_rDevices, nullptr);
    return read_frame(*m_pDevice);
  }

  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  bool m_bInFrame = false;
  // Made and released while the window's context exists.
  UpdatedImageC m_rImage;
  FileHandleC m_rPicture;
  RotoSphereEffectC m_rSphere;
};

const Rect2C BOX = box(192, 112, 448, 368);

// Pixels of the frame that are not the background, and how many of them
// lie outside `inside`.
struct CoverC {
  int m_i32Drawn = 0;
  int m_i32Outside = 0;
  std::set<std::tuple<int, int, int>> m_rColors;
};

CoverC cover(const FrameC& f, const Rect2C& inside) {
  CoverC c;
  for (int y = 0; y < f.m_i32Height; ++y) {
    for (int x = 0; x < f.m_i32Width; ++x) {
      const RgbC p = f.at(x, y);
      if (p == BLUE) continue;
      ++c.m_i32Drawn;
      c.m_rColors.insert({p.r, p.g, p.b});
      if (x < inside.min.x || x >= inside.max.x || y < inside.min.y || y >= inside.max.y) ++c.m_i32Outside;
    }
  }
  return c;
}

// The sphere's disk: radius 5 at distance 20 is asin(1/4) = 14.48 degrees
// off the axis; tan 14.48 / tan 22.5 of the half box (128) is 79.8 pixels.
// 48 slices and stacks make the outline close to a circle (99.7 % of its area).
TEST_F(RotoSphereFrameTest, FillWithoutImageIsADiskOfTheFillColour) {
  without_image();
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  set_fill(&m_rSphere, {1, 0.5f, 0, 1});
  const FrameC f = draw();
  const RgbC orange{255, 128, 0};
  EXPECT_EQ(f.at(320, 240), orange);
  EXPECT_TRUE(row_is(f, 240, 320 - 76, 320 + 76, orange));
  EXPECT_TRUE(column_is(f, 320, 240 - 76, 240 + 76, orange));
  EXPECT_EQ(f.at(320 + 84, 240), BLUE);
  EXPECT_EQ(f.at(320, 240 - 84), BLUE);
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  EXPECT_EQ(c.m_rColors.size(), 1u);
  // A disk of radius about 80: pi * 80^2 = 20100 pixels.
  EXPECT_NEAR(c.m_i32Drawn, 20100, 700);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// X Angle -90 turns the point (0, -1, 0) of the fill formula, theta = 180
// degrees on the equator, towards the viewer: texture coordinate (0.5, 0.5),
// the middle of the picture.
TEST_F(RotoSphereFrameTest, FillWearsTheImage) {
  PngImportableC png;
  ASSERT_TRUE(png.import_file((png_dir() / "basn2c08.png").string().c_str(), nullptr));
  use_image(&png);
  set_float(&m_rSphere, EFFECT, X_ANGLE, -90);
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  const FrameC f = draw();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  // The middle four texels of the picture as GL holds it.
  png.bind_texture(m_pDevice, 0x30);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 32);
  ASSERT_EQ(level.m_i32Height, 32);
  int mid[3] = {0, 0, 0};
  for (int y : {15, 16}) {
    for (int x : {15, 16}) {
      for (int k = 0; k < 3; ++k) mid[k] += level.m_rRgba[(static_cast<size_t>(y) * 32 + x) * 4 + k];
    }
  }
  const RgbC centre = f.at(320, 240);
  EXPECT_NEAR(centre.r, mid[0] / 4, 12);
  EXPECT_NEAR(centre.g, mid[1] / 4, 12);
  EXPECT_NEAR(centre.b, mid[2] / 4, 12);
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  EXPECT_NEAR(c.m_i32Drawn, 20100, 700);
  EXPECT_GT(c.m_rColors.size(), 200u);  // the picture, not one colour
}

// Rotation 0 and X Angle -90: half a radian north of the point facing the
// viewer, (0, -cos 0.5, sin 0.5) * 5 turns to (0, 2.397, -15.612) in front of
// the eye, 2.397 / 15.612 / tan 22.5 * 128 = 47.4 pixels above the centre,
// with t = 0.5 + 0.5 / pi = 0.659: texture rows 20 and 21 of 32 (GL's rows,
// t = 0 first). As far below: t = 0.341, rows 10 and 11. Rotation 180 swaps
// the two.
TEST_F(RotoSphereFrameTest, FillImageRunsFromTheNorthPoleDown) {
  PngImportableC png;
  ASSERT_TRUE(png.import_file((png_dir() / "basn2c08.png").string().c_str(), nullptr));
  use_image(&png);
  set_float(&m_rSphere, EFFECT, X_ANGLE, -90);
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  png.bind_texture(m_pDevice, 0x30);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 32);
  // The mean of texture rows `row` and `row + 1`, columns 15 and 16.
  auto rows = [&](int row) {
    int sum[3] = {0, 0, 0};
    for (int y : {row, row + 1}) {
      for (int x : {15, 16}) {
        for (int k = 0; k < 3; ++k) sum[k] += level.m_rRgba[(static_cast<size_t>(y) * 32 + x) * 4 + k];
      }
    }
    return RgbC{sum[0] / 4, sum[1] / 4, sum[2] / 4};
  };
  const RgbC upper = rows(20), lower = rows(10);
  ASSERT_GT(std::abs(upper.r - lower.r) + std::abs(upper.g - lower.g), 100);  // the picture tells them apart
  auto expect_near = [](const RgbC& actual, const RgbC& expected) {
    EXPECT_NEAR(actual.r, expected.r, 16);
    EXPECT_NEAR(actual.g, expected.g, 16);
    EXPECT_NEAR(actual.b, expected.b, 16);
  };
  for (const float rotation : {0.0f, 180.0f}) {
    SCOPED_TRACE(rotation);
    set_float(&m_rSphere, TRANSFORM, ROTATION, rotation);
    const FrameC f = draw();
    const bool upright = rotation == 0.0f;
    expect_near(f.at(320, 240 + 47), upright ? upper : lower);
    expect_near(f.at(320, 240 - 47), upright ? lower : upper);
  }
}

// A picture that failed to load binds nothing: the sphere must not wear the
// texture an earlier effect left bound.
TEST_F(RotoSphereFrameTest, AFailedImageDoesNotWearAStaleTexture) {
  GLuint stale = 0;
  glGenTextures(1, &stale);
  glBindTexture(GL_TEXTURE_2D, stale);
  const GLubyte red[4] = {255, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  TestImageC broken(TexturePipelineE::PLAIN);
  broken.fail();
  use_image(&broken);
  const FrameC f = draw();
  EXPECT_EQ(f.at(320, 240), WHITE);
  glDeleteTextures(1, &stale);
}

struct StyleCase {
  const char* name;
  int32_t mode;
  int min_pixels;
  int max_pixels;
};

class RotoSphereStyleTest : public RotoSphereFrameTest, public ::testing::WithParamInterface<StyleCase> {};

// Lines and points take the fill colour and no texture, even with an image.
TEST_P(RotoSphereStyleTest, DrawnInTheFillColourInsideTheBox) {
  const StyleCase& s = GetParam();
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, s.mode);
  set_fill(&m_rSphere, {1, 0, 0, 1});
  const FrameC f = draw();
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  ASSERT_EQ(c.m_rColors.size(), 1u);
  EXPECT_EQ(*c.m_rColors.begin(), std::make_tuple(255, 0, 0));
  EXPECT_GE(c.m_i32Drawn, s.min_pixels);
  EXPECT_LE(c.m_i32Drawn, s.max_pixels);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// Points: at most 2 + 6 x 8 = 50 pixels (the poles share the middle one);
// lines: the outline of a disk of radius 80 alone is 500 pixels.
INSTANTIATE_TEST_SUITE_P(Modes, RotoSphereStyleTest,
                         ::testing::Values(StyleCase{"Lines", 1, 900, 6000}, StyleCase{"Points", 2, 30, 50}),
                         [](const ::testing::TestParamInfo<StyleCase>& p) { return std::string(p.param.name); });

// 8 units away the sphere (disk radius asin(5/8): 247 pixels) is larger
// than the box: the viewport's scissor box clips it unless the render
// group switches the scissor test off (its default).
TEST_F(RotoSphereFrameTest, TheScissorSwitchDecidesWhetherTheBoxClips) {
  set_int(&m_rSphere, EFFECT, MODE, 1);
  set_float(&m_rSphere, EFFECT, DISTANCE, -8);
  set_fill(&m_rSphere, {1, 0, 0, 1});
  use_image(&m_rImage);
  const CoverC clipped = cover(draw(), BOX);
  EXPECT_GT(clipped.m_i32Drawn, 500);
  EXPECT_EQ(clipped.m_i32Outside, 0);

  set_render(m_rSphere, RENDER_SCISSOR_TEST, 0);
  set_render(m_rSphere, RENDER_CLEAR_COLOR_BUFFER, 1);
  RgbaColorC blue{0, 0, 1, 1};
  dynamic_cast<ColorParamC*>(m_rSphere.get_render_group()->get_param(RENDER_COLOR_VALUE))->set_value(0, &blue);
  const CoverC open = cover(draw(), BOX);
  EXPECT_GT(open.m_i32Outside, 500);
}

// The clear is the render group's, inside the box only.
TEST_F(RotoSphereFrameTest, ClearsTheBoxBeforeDrawing) {
  without_image();
  set_render(m_rSphere, RENDER_CLEAR_COLOR_BUFFER, 1);
  RgbaColorC green{0, 1, 0, 1};
  dynamic_cast<ColorParamC*>(m_rSphere.get_render_group()->get_param(RENDER_COLOR_VALUE))->set_value(0, &green);
  const FrameC f = draw();
  EXPECT_EQ(f.at(320, 240), WHITE);
  EXPECT_EQ(f.at(195, 115), GREEN);
  EXPECT_EQ(f.at(445, 365), GREEN);
  EXPECT_EQ(f.at(190, 240), BLUE);
  EXPECT_EQ(f.at(320, 370), BLUE);
}

TEST_F(RotoSphereFrameTest, NoDeviceOrViewportMakesNoGlCall) {
  without_image();
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  DeviceListC empty, null_device;
  null_device.add(new NullDeviceC());  // poses as the OpenGL device, has no viewport
  const GlStateC before = read_gl_state();
  for (DeviceListC* devices : {static_cast<DeviceListC*>(nullptr), &empty, &null_device}) {
    m_rSphere.eval_and_draw(5, devices, nullptr);
    EXPECT_EQ(describe(changed(before, read_gl_state())), "nothing");
    EXPECT_EQ(m_rSphere.get_bounding_box(), BOX);
  }
  const CoverC c = cover(read_frame(*m_pDevice), box(0, 0, 0, 0));
  EXPECT_EQ(c.m_i32Drawn, 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
}

// ---- vertices through GL feedback -------------------------------------------

struct FeedbackC {
  int m_i32Points = 0;
  int m_i32Segments = 0;
  int m_i32Polygons = 0;
  std::vector<Vec2C> m_rPointPositions;
  std::vector<std::pair<Vec3C, Vec3C>> m_rSegments;

  // Runs of joined segments, and how many of them end where they began.
  std::pair<int, int> strips_and_loops() const {
    int strips = 0, loops = 0;
    size_t start = 0;
    for (size_t k = 0; k <= m_rSegments.size(); ++k) {
      if (k > 0 && (k == m_rSegments.size() || !(m_rSegments[k].first == m_rSegments[k - 1].second))) {
        ++strips;
        loops += m_rSegments[start].first == m_rSegments[k - 1].second;
        start = k;
      }
    }
    return {strips, loops};
  }
};

// Draws the sphere in feedback mode (window x, y, z per vertex).
FeedbackC feedback(RotoSphereEffectC& sphere, DeviceListC& devices, int32_t t) {
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  sphere.eval_and_draw(t, &devices, nullptr);
  const GLint n = glRenderMode(GL_RENDER);
  FeedbackC out;
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
    if (token == GL_POINT_TOKEN) {
      out.m_rPointPositions.push_back({buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i) + 1]});
      ++out.m_i32Points;
      i += 3;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      ++out.m_i32Segments;
      const GLfloat* v = &buffer[static_cast<size_t>(i)];
      out.m_rSegments.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
      i += 6;
    } else if (token == GL_POLYGON_TOKEN) {
      const auto count = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
      ++out.m_i32Polygons;
      i += 3 * count;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      ADD_FAILURE() << "unexpected token " << token;
      break;
    }
  }
  return out;
}

struct CountCase {
  const char* name;
  int32_t mode;
  int32_t slices;
  int32_t stacks;
  int points;
  int segments;
  int strips;
  int loops;
};

const CountCase COUNT_CASES[] = {
    // 2 + 6 x 8: the ring next to the south pole is left out.
    {"Points8x8", 2, 8, 8, 50, 0, 0, 0},
    {"Points5x4", 2, 5, 4, 12, 0, 0, 0},
    {"PointsStacks2", 2, 8, 2, 2, 0, 0, 0},
    {"PointsStacks1", 2, 8, 1, 2, 0, 0, 0},
    // 7 closed rings of 8 vertices (8 segments each), 8 open meridians of 9
    // vertices (8 segments each).
    {"Lines8x8", 1, 8, 8, 0, 7 * 8 + 8 * 8, 7 + 8, 7},
    {"Lines3x2", 1, 3, 2, 0, 3 + 3 * 2, 1 + 3, 1},
    {"LinesNoSlices", 1, 0, 8, 0, 0, 0, 0},
    {"LinesNegativeStacks", 1, 8, -3, 0, 0, 0, 0},
    {"FillNoStacks", 0, 8, 0, 0, 0, 0, 0},
    // Outside the labelled range (a stored value without clamping): nothing.
    {"UnknownMode", 3, 8, 8, 0, 0, 0, 0},
};

class RotoSphereCountTest : public RotoSphereFrameTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RotoSphereCountTest, VerticesOfEachStyle) {
  const CountCase& c = GetParam();
  use_image(&m_rImage);
  auto* mode = param<IntParamC>(&m_rSphere, EFFECT, MODE);
  mode->set_range(0, 0);
  set_int(&m_rSphere, EFFECT, MODE, c.mode);
  set_int(&m_rSphere, EFFECT, SLICES, c.slices);
  set_int(&m_rSphere, EFFECT, STACKS, c.stacks);
  const FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  EXPECT_EQ(fb.m_i32Points, c.points);
  EXPECT_EQ(fb.m_i32Segments, c.segments);
  EXPECT_EQ(fb.strips_and_loops(), std::make_pair(c.strips, c.loops));
  EXPECT_EQ(fb.m_i32Polygons, 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, RotoSphereCountTest, ::testing::ValuesIn(COUNT_CASES),
                         [](const ::testing::TestParamInfo<CountCase>& p) { return std::string(p.param.name); });

TEST_F(RotoSphereFrameTest, FillDrawsQuadStripsWithNoPoleCaps) {
  use_image(&m_rImage);
  set_render(m_rSphere, RENDER_CULL_FACE, 0);
  set_int(&m_rSphere, EFFECT, SLICES, 6);
  set_int(&m_rSphere, EFFECT, STACKS, 4);
  const FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  // 4 strips of 6 quads; a quad may come back as one polygon or two triangles,
  // and those touching a pole are degenerate on one side.
  EXPECT_GE(fb.m_i32Polygons, 24);
  EXPECT_LE(fb.m_i32Polygons, 48);
  EXPECT_EQ(fb.m_i32Points + fb.m_i32Segments, 0);
}

// The north pole is the first point. Worked numbers: at 4096 ticks the
// speeds have turned the sphere by 45 degrees about x and 30 about y, so the
// pole (0, 0, 5) is at (2.5, -3.062, 3.062), 16.938 in front of the eye
// after the distance of 20. The rotation of 180 (default) turns that to
// (-2.5, 3.062); 90 to (3.062, 2.5). On screen: x / 16.938 / tan 22.5 *
// 128 pixels from the box centre, i.e. (-45.6, 55.9) and (55.9, 45.6).
TEST_F(RotoSphereFrameTest, SpeedsTurnTheSphereAndRotationTurnsThePicture) {
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, 2);
  struct Case {
    int32_t t;
    float rotation;
    Vec2C offset;
  };
  const Case cases[] = {{0, 180, {0, 0}}, {4096, 180, {-45.6f, 55.9f}}, {4096, 90, {55.9f, 45.6f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " ticks, rotation " + std::to_string(c.rotation));
    set_float(&m_rSphere, TRANSFORM, ROTATION, c.rotation);
    const FeedbackC fb = feedback(m_rSphere, m_rDevices, c.t);
    ASSERT_EQ(fb.m_i32Points, 50);
    const Vec2C pole = fb.m_rPointPositions[0];
    EXPECT_NEAR(pole.x, 320.5f + c.offset.x, 1.0f);
    EXPECT_NEAR(pole.y, 240.5f + c.offset.y, 1.0f);
  }
}

// A wider field of view shows the same sphere smaller.
TEST_F(RotoSphereFrameTest, FieldOfViewSpansTheBoxWidth) {
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, 2);
  // X Angle 90 turns the pole (0, 0, 5) to (0, -5, 0), level with the
  // sphere's middle: 5 / 20 / tan 22.5 * 128 = 77.3 pixels below the centre.
  set_float(&m_rSphere, EFFECT, X_ANGLE, 90);
  set_float(&m_rSphere, TRANSFORM, ROTATION, 0);
  FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].x, 320.5f, 1.0f);
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 77.3f, 1.0f);
  // FOV 90: tan 45 = 1, so 5 / 20 * 128 = 32 pixels.
  set_float(&m_rSphere, EFFECT, FOV, 90);
  fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 32.0f, 1.0f);
  // And a sphere twice the size sits twice as far from the middle.
  set_float(&m_rSphere, EFFECT, SPHERE_SIZE, 2);
  fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 64.0f, 1.0f);
}

}  // namespace
