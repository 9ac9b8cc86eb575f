// RotoSphere: descriptor, groups and parameters, placement and hit test,
// chunks and copies (no drawing).
#include "effects/rotosphere_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "effects/rotosphere_test_support.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/file_param.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"
#include "support/recording_undo.h"
#include "timeline/device_list.h"

namespace {

using namespace rotosphere_test;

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
  // Each row is a name, a group id and a parameter count. Render and Transform both carry group id
  // 0, so ids do not single out a group, and lookups here go by index.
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
  // Index 2 and get_render_group return the same object. An index past the last group, or below
  // zero, gives nullptr.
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
    // def is compared with the first component only. Vector defaults are also checked for equal
    // components below, and the colour default is checked as opaque white.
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
    // param<> looks the id up inside the indexed group, so the same id can name different
    // parameters: id 0 is Position in Transform and X Angle in Effect.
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
    // first gathers the first component as a float whatever the concrete type, so one comparison
    // covers vectors, floats, ints and colours. A file parameter matches no branch and leaves
    // first at 0, which is the table's default for Source.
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
  // Mode's three labels line up with its clamped range 0..2 checked just below.
  ASSERT_EQ(mode->get_label_count(), 3);
  EXPECT_STREQ(mode->get_label_name(0), "Fill");
  EXPECT_STREQ(mode->get_label_name(1), "Lines");
  EXPECT_STREQ(mode->get_label_name(2), "Points");
  EXPECT_EQ(mode->get_min(), 0);
  EXPECT_EQ(mode->get_max(), 2);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  // Source filters by family only. An empty ClassKeyC means no class filter, and a new effect
  // starts with no file in slot 0.
  EXPECT_EQ(source->get_family_filter(), ClassFamilyIdC(0x02000001));
  EXPECT_EQ(source->get_class_filter(), ClassKeyC());
  EXPECT_EQ(source->get_file_at(0), nullptr);

  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_POSITION), param<ParameterC>(&e, TRANSFORM, POSITION));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_ROTATION), param<ParameterC>(&e, TRANSFORM, ROTATION));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_SCALE), param<ParameterC>(&e, TRANSFORM, SCALE));
  EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_PIVOT), param<ParameterC>(&e, TRANSFORM, PIVOT));
  // Keys 0 and 5 fall outside the four default-parameter slots and give nullptr rather than a
  // wrong parameter.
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
  // set_default_file offers the handle to Source through its family filter. A handle with
  // something importable passes and lands in slot 0.
  e.set_default_file(0, &picture);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  EXPECT_EQ(source->get_file_at(0), &picture);
  EXPECT_EQ(source->get_undo(), nullptr);  // lent for the call only
  FileHandleC empty;                       // no importable: filtered out
  // A rejected handle still overwrites the slot, so Source goes back to empty instead of keeping
  // the earlier picture.
  e.set_default_file(0, &empty);
  EXPECT_EQ(source->get_file_at(0), nullptr);
}

// ---- placement and hit test --------------------------------------------------

struct PlaceCase {
  const char* name;
  bool image;
  // Position, pivot, scale and rotation are written to the Transform parameters before drawing.
  // The corners hold the expected placed rectangle in the order the field comment gives.
  Vec2C position;
  Vec2C pivot;
  Vec2C scale;
  float rotation;
  Vec2C corners[4];  // bottom-left, bottom-right, top-right, top-left
};

// Without an image the rectangle is 25 units across each half, with the 4x4 test picture 1 unit,
// and each unit maps to 128 times the scale. PositionAndScale: x = 320 ± 0.5·128 = 256..384 and y
// = 240 ± 128 = 112..368. Rotation never moves the corners, and a negative x scale swaps left and
// right.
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
  // Only image cases get a file. The rest keep Source empty, which is what selects the 25-unit
  // rectangle.
  if (c.image) e.set_default_file(0, &picture);
  set_vec(&e, POSITION, c.position);
  set_vec(&e, PIVOT, c.pivot);
  set_vec(&e, SCALE, c.scale);
  set_float(&e, TRANSFORM, ROTATION, c.rotation);
  DeviceListC devices;
  // eval_and_draw at time 77 computes the corners, box, transform and last time. Here it gets an
  // empty device list, while later tests pass nullptr.
  e.eval_and_draw(77, &devices, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.get_corners()[i], c.corners[i]) << "corner " << i;
  }
  // The expected box is the min and max over all four corners. This matters for MirroredScale,
  // where corner 0 has the largest x, not the smallest.
  Vec2C lo = c.corners[0], hi = c.corners[0];
  for (const Vec2C& p : c.corners) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  EXPECT_EQ(e.get_bounding_box(), Rect2C(lo, hi));
  EXPECT_EQ(e.get_last_time(), 77);
  // The matrix places the unit corner (1, 1) at the third corner.
  const auto* m = static_cast<const Affine2C*>(e.get_transform());
  // half is the rectangle's half-size in unit space, so (half, half) is its unplaced top-right
  // corner.
  const float half = c.image ? 1.0f : 25.0f;
  EXPECT_EQ(m->transform_point({half, half}), c.corners[2]);
}

// The name generator turns each case's name field into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, RotoSpherePlaceTest, ::testing::ValuesIn(PLACE_CASES),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

TEST(RotoSpherePlace, TransformOfPositionAndScale) {
  RotoSphereEffectC e;
  set_vec(&e, POSITION, {320, 240});
  set_vec(&e, SCALE, {0.5f, 1});
  e.eval_and_draw(0, nullptr, nullptr);
  // The matrix is given as two axis rows, then the translation: 0.5·128 = 64 across, 128 up,
  // origin at the position (320, 240).
  EXPECT_EQ(*static_cast<const Affine2C*>(e.get_transform()), Affine2C({64, 0}, {0, 128}, {320, 240}));
}

TEST(RotoSpherePlace, TheImageIsUpdatedWithTheFileTime) {
  RotoSphereEffectC e;
  UpdatedImageC image;
  FileHandleC picture;
  picture.set_importable(&image);
  e.set_default_file(0, &picture);
  auto* source = param<FileParamC>(&e, ATTRIBUTES, 1);
  // With frame offset 10 and speed 0.5, drawing at time 31 must call update exactly once, with
  // file time 20. So the time passes through Source's offset and speed before it reaches the
  // picture.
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
  // The rectangle spans x 256..384 and y 112..368. Hits include the left and bottom edges and
  // exclude the right and top ones, so 255.9 and 384 miss while (383.9, 367.9) hits.
  const std::pair<Vec2C, bool> cases[] = {
      {{320, 240}, true},  {{256, 240}, true},    {{320, 112}, true},  {{384, 240}, false},
      {{320, 368}, false}, {{255.9f, 240}, false}, {{383.9f, 367.9f}, true}, {{420, 240}, false},
      {{320, 100}, false},
  };
  for (const auto& [p, hit] : cases) EXPECT_EQ(e.hit_test(p), hit) << p.x << ", " << p.y;
}

// ---- chunks and copies ------------------------------------------------------

std::vector<std::pair<uint32_t, uint32_t>> top_chunks(const std::vector<uint8_t>& bytes) {
  // Walks top-level chunks only. Each starts with three 32-bit words in host order: id, version,
  // and total size including the 12-byte header. A 20-byte chunk moves at from 0 to 20, and a size
  // below 12 would never advance, so the walk stops there.
  std::vector<std::pair<uint32_t, uint32_t>> out;
  size_t at = 0;
  while (at + 12 <= bytes.size()) {
    uint32_t h[3];
    std::memcpy(h, bytes.data() + at, 12);
    out.emplace_back(h[0], h[1]);
    if (h[2] < 12) break;
    at += h[2];
  }
  // The walk must end exactly at the last byte, so trailing bytes or a cut-off chunk fail here.
  EXPECT_EQ(at, bytes.size());
  return out;
}

// Wraps the payload in a signature and one chunk 0x7e57, version 1, opens it with the project
// signature, enters that chunk, and lets the effect read what is inside. The load status is
// returned for the caller to check.
uint32_t load_effect(EffectC& e, const std::vector<uint8_t>& payload) {
  // Being static, the buffer persists between calls, and each call overwrites it.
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
  // The effect writes five top-level chunks, ids 0x1000 to 0x5000, each version 1.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x1000, 1}, {0x2000, 1}, {0x3000, 1}, {0x4000, 1}, {0x5000, 1}};
  EXPECT_EQ(top_chunks(first.get_data()), expected);

  RotoSphereEffectC loaded;
  EXPECT_TRUE(status_succeeded(load_effect(loaded, first.get_data())));
  EXPECT_STREQ(loaded.get_name(), "globe");
  float distance = 0;
  param<FloatParamC>(&loaded, EFFECT, DISTANCE)->get_value(0, &distance);
  EXPECT_EQ(distance, -12.0f);
  // The render group must be evaluated before its state shows the loaded blending value.
  loaded.get_render_group()->eval(0);
  EXPECT_EQ(loaded.get_render_group()->get_state().m_i32Blending, 1);
  MemoryChunkWriterC second;
  EXPECT_EQ(loaded.save(&second), STATUS_OK);
  // Re-saving the loaded effect must give the same bytes, so a load loses or reorders nothing.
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
  // The payload has no 0x1000, 0x3000 or 0x4000 chunk, yet the load succeeds, leaving those parts
  // at their defaults.
  const std::vector<uint8_t> payload = ByteBuilderC()
                                           .chunk(0x5000, 2, effect_bytes)
                                           .chunk(0x6000, 1, effect_bytes)
                                           .chunk(0x2000, 1, transform_bytes)
                                           .bytes();
  RotoSphereEffectC e;
  EXPECT_TRUE(status_succeeded(load_effect(e, payload)));
  int32_t slices = 0;
  param<IntParamC>(&e, EFFECT, SLICES)->get_value(0, &slices);
  // Slices keeps its default of 8 because both Effect chunks are skipped, while the version-1
  // chunk 0x2000 still restores Position (5, 6).
  EXPECT_EQ(slices, 8);
  Vec2C position;
  param<Vec2ParamC>(&e, TRANSFORM, POSITION)->get_value(0, &position);
  EXPECT_EQ(position, (Vec2C{5, 6}));
}

TEST(RotoSphereCopies, CloneCopiesTheGroupsUndoCopySharesThem) {
  RotoSphereEffectC e;
  set_float(&e, EFFECT, FOV, 60);
  set_render(e, RENDER_LIGHTING, 1);
  // clone returns a new object through the base pointer. The loop below proves it shares none of
  // the four groups.
  auto* clone = dynamic_cast<RotoSphereEffectC*>(e.clone());
  ASSERT_NE(clone, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(clone->get_param_group(i), e.get_param_group(i));
  float fov = 0;
  param<FloatParamC>(clone, EFFECT, FOV)->get_value(0, &fov);
  EXPECT_EQ(fov, 60.0f);
  clone->get_render_group()->eval(0);
  EXPECT_EQ(clone->get_render_group()->get_state().m_i32Lighting, 1);
  set_float(clone, EFFECT, FOV, 10);  // the clone's own parameter
  // The clone's default parameters point into its own Transform group. Setting and then releasing
  // the clone leaves the original FOV at 60.
  EXPECT_EQ(clone->get_default_param(DEFAULT_PARAM_ROTATION), param<ParameterC>(clone, TRANSFORM, ROTATION));
  clone->release();
  param<FloatParamC>(&e, EFFECT, FOV)->get_value(0, &fov);
  EXPECT_EQ(fov, 60.0f);

  // clone_for_undo shares all four groups and the default parameters with e instead. Releasing the
  // snapshot must not destroy them, as the read that follows shows.
  auto* snapshot = dynamic_cast<RotoSphereEffectC*>(e.clone_for_undo());
  ASSERT_NE(snapshot, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(snapshot->get_param_group(i), e.get_param_group(i));
  EXPECT_EQ(snapshot->get_default_param(DEFAULT_PARAM_SCALE), e.get_default_param(DEFAULT_PARAM_SCALE));
  snapshot->release();
  param<FloatParamC>(&e, EFFECT, FOV)->get_value(0, &fov);  // still alive
  EXPECT_EQ(fov, 60.0f);
}

}  // namespace
