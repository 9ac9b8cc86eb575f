// The plasma module as the player meets it: the real shared object loaded
// through PluginModuleC, its effect made by the registry, saved and loaded,
// and its grid arithmetic checked point by point against worked numbers.
// The drawing is checked in plasma_frame_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "modules/plasma_support.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plasma_grid.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"
#include "support/recording_undo.h"
#include "support/test_importable.h"
#include "timeline/active_span.h"
#include "timeline/device_list.h"

namespace {

using PlasmaModuleTest = PlasmaModuleFixtureC;

TEST_F(PlasmaModuleTest, ExportsAndDescriptor) {
  // The module reports API version 7 and one class, so index 0 is the only valid descriptor index
  // and 1 and -1 both give null.
  EXPECT_EQ(m_rModule.query_api_version(), 7);
  EXPECT_EQ(m_rModule.query_class_count(), 1);
  EXPECT_EQ(m_rModule.query_class_desc(1), nullptr);
  EXPECT_EQ(m_rModule.query_class_desc(-1), nullptr);
  // rfind with start 0 only matches at the very beginning, so this checks a prefix and lets any
  // text follow it.
  EXPECT_EQ(std::string(m_rModule.query_module_text()).rfind("plasma.dll - Plasma Effect Plugin", 0), 0u);
  EXPECT_EQ(m_pDesc->get_kind(), PluginClass::CLASS_KIND_EFFECT);
  EXPECT_EQ(m_pDesc->get_class_id(), PLASMA_ID);
  EXPECT_EQ(m_pDesc->get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_STREQ(m_pDesc->get_name(), "Plasma");
  EXPECT_STREQ(m_pDesc->get_description(), "Image warper plasma effect");
  EXPECT_STREQ(m_pDesc->get_help_document(), "res://help.html");
  EXPECT_EQ(m_pDesc->get_extension_count(), 0);
  ASSERT_EQ(m_pDesc->get_driver_requirement_count(), 1);
  EXPECT_EQ(m_pDesc->get_driver_requirement(0), ClassKeyC(0, 10000));

  // The descriptor is named "Plasma" while the object it makes reports the class name "Plasma
  // Effect"; both are checked.
  EffectPtrC plasma = make_plasma();
  EXPECT_STREQ(plasma->get_class_name(), "Plasma Effect");
  EXPECT_EQ(plasma->get_class_id(), PLASMA_ID);
  EXPECT_EQ(plasma->get_family_id(), ClassFamilyIdC(0x01000000));
}

TEST_F(PlasmaModuleTest, GroupsInOrder) {
  EffectPtrC plasma = make_plasma();
  // Exactly five groups, each with a group id equal to its position and pointing back at the
  // effect that owns it.
  ASSERT_EQ(plasma->get_param_group_count(), 5);
  const char* names[] = {"Transform", "Attributes", "Ripple", "Warp", "Rotation"};
  for (int i = 0; i < 5; ++i) {
    ParamGroupC* group = plasma->get_param_group(i);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->get_name(), names[i]);
    EXPECT_EQ(group->get_group_id(), i);
    EXPECT_EQ(group->get_effect(), plasma.get());
  }
  // Both one past the end and -1 are rejected.
  EXPECT_EQ(plasma->get_param_group(5), nullptr);
  EXPECT_EQ(plasma->get_param_group(-1), nullptr);
}

// Every parameter as the editor lists it (get_param order), with its
// construction arguments and default.
TEST_F(PlasmaModuleTest, ParametersAsConstructed) {
  EffectPtrC plasma = make_plasma();
  struct Row {
    int group;
    int index;
    const char* name;
    int32_t type;
    int32_t id;
    uint32_t style;
    float increment;
    bool clamped;
    float default_x;  // first component (red for the colour)
  };
  // One row per parameter in editor order; default_x is the first component of the default, and
  // every vector default has equal components except Size, whose y is 240.
  const Row rows[] = {
      {0, 0, "Position", PARAM_TYPE_VECTOR2, 1, 129, 0.1f, false, 0},
      {0, 1, "Pivot", PARAM_TYPE_VECTOR2, 2, 769, 0.1f, false, 0},
      {0, 2, "Rotation", PARAM_TYPE_FLOAT, 3, 65, 1, false, 0},
      {0, 3, "Scale", PARAM_TYPE_VECTOR2, 4, 33, 0.01f, false, 1},
      {1, 0, "Size", PARAM_TYPE_VECTOR2, 6, 1, 1, false, 320},
      {1, 1, "Color", PARAM_TYPE_COLOR, 5, 16, 1.0f / 256.0f, false, 1},
      {1, 2, "Render mode", PARAM_TYPE_INT, 7, 2, 1, true, 0},
      {1, 3, "Tile", PARAM_TYPE_VECTOR2, 6, 1, 0.1f, false, 1},
      {1, 4, "Image", PARAM_TYPE_FILE, 9, 8, 1, false, 0},
      {2, 0, "Amount", PARAM_TYPE_FLOAT, 1, 1, 1, true, 30},
      {2, 1, "Center", PARAM_TYPE_VECTOR2, 2, 1281, 0.1f, false, 0},
      {2, 2, "Frequence", PARAM_TYPE_FLOAT, 3, 1, 1, true, 30},
      {2, 3, "Speed", PARAM_TYPE_FLOAT, 4, 1, 1, true, 30},
      {3, 0, "Amount", PARAM_TYPE_VECTOR2, 1, 1, 1, true, 30},
      {3, 1, "Center", PARAM_TYPE_VECTOR2, 2, 1281, 0.1f, false, 0},
      {3, 2, "Frequence", PARAM_TYPE_VECTOR2, 3, 1, 1, true, 30},
      {3, 3, "Speed", PARAM_TYPE_VECTOR2, 4, 1, 1, true, 30},
      {4, 0, "Amount", PARAM_TYPE_FLOAT, 1, 1, 1, true, 30},
      {4, 1, "Center", PARAM_TYPE_VECTOR2, 2, 1281, 0.1f, false, 0},
      {4, 2, "Speed", PARAM_TYPE_VECTOR2, 4, 1, 1, true, 30},
  };
  // Counts the table rows per group so that the checks after this loop can compare each group's
  // parameter count with the table.
  int per_group[5] = {};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(names_of(r.group)) + " " + r.name);
    ++per_group[r.group];
    ParameterC* p = plasma->get_param_group(r.group)->get_param(r.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->get_name(), r.name);
    EXPECT_EQ(p->get_type(), r.type);
    EXPECT_EQ(p->get_id(), r.id);
    EXPECT_EQ(p->get_style(), r.style);
    EXPECT_FLOAT_EQ(p->get_increment(), r.increment);
    EXPECT_TRUE(p->get_flags() & PARAM_ANIMATABLE);
    EXPECT_EQ(p->get_parent(), plasma->get_param_group(r.group));
    // Clamping is only compared for float, vector and int parameters.
    if (r.type != PARAM_TYPE_COLOR && r.type != PARAM_TYPE_FILE) {
      EXPECT_EQ(p->is_clamped(), r.clamped);
    }
    // Stays 0 for the int and file parameters, which is the default the table gives them.
    float x = 0;
    if (auto* f = dynamic_cast<FloatParamC*>(p)) f->get_value(0, &x);
    if (auto* v = dynamic_cast<Vec2ParamC*>(p)) {
      Vec2C value;
      v->get_value(0, &value);
      x = value.x;
      // Size is the one vector whose components differ: 320 x 240.
      EXPECT_EQ(value.y, r.name == std::string("Size") ? 240.0f : x);
    }
    if (auto* c = dynamic_cast<ColorParamC*>(p)) {
      RgbaColorC value;
      c->get_value(0, &value);
      EXPECT_EQ(value, RgbaColorC(1, 1, 1, 1));
      x = value.r;
    }
    EXPECT_EQ(x, r.default_x);
  }
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(plasma->get_param_group(g)->get_param_count(), per_group[g]) << names_of(g);
    // An index equal to the count, and -1, both give null, so get_param has no entries beyond
    // those listed.
    EXPECT_EQ(plasma->get_param_group(g)->get_param(per_group[g]), nullptr);
    EXPECT_EQ(plasma->get_param_group(g)->get_param(-1), nullptr);
  }

  // Limits and labels.
  struct Limit {
    int group;
    int index;
    float lo;
    float hi;
  };
  // For vector parameters the same lower and upper limit is expected on both components.
  const Limit limits[] = {{1, 2, 0, 2},      {2, 0, 0, 100},    {2, 2, 0, 100}, {2, 3, -100, 100},
                          {3, 0, 0, 100},    {3, 2, 0, 100},    {3, 3, -100, 100}, {4, 0, 0, 100},
                          {4, 2, -100, 100}};
  for (const Limit& l : limits) {
    ParameterC* p = plasma->get_param_group(l.group)->get_param(l.index);
    SCOPED_TRACE(std::string(names_of(l.group)) + " " + p->get_name());
    if (p->get_type() == PARAM_TYPE_VECTOR2) {
      Vec2C lo, hi;
      EXPECT_TRUE(p->get_range(&lo, &hi));
      EXPECT_EQ(lo, (Vec2C{l.lo, l.lo}));
      EXPECT_EQ(hi, (Vec2C{l.hi, l.hi}));
    } else {
      float lo = 0, hi = 0;
      EXPECT_TRUE(p->get_range(&lo, &hi));
      EXPECT_EQ(lo, l.lo);
      EXPECT_EQ(hi, l.hi);
    }
  }
  auto* mode = dynamic_cast<IntParamC*>(plasma->get_param_group(1)->get_param(2));
  ASSERT_EQ(mode->get_label_count(), 3);
  EXPECT_STREQ(mode->get_label_name(0), "Normal");
  EXPECT_STREQ(mode->get_label_name(1), "Add");
  EXPECT_STREQ(mode->get_label_name(2), "Mult");
  // Render mode has three labels and a range of 0 to 2, so 5 is held at 2.
  const int32_t too_big = 5;
  mode->set_value(0, &too_big);
  int32_t m = 0;
  mode->get_value(0, &m);
  EXPECT_EQ(m, 2);
  auto* image = dynamic_cast<FileParamC*>(plasma->get_param_group(1)->get_param(4));
  // No class filter is set, only a family filter, and a new effect has no file.
  EXPECT_EQ(image->get_family_filter(), ClassFamilyIdC(0x02000001));
  EXPECT_EQ(image->get_class_filter(), ClassKeyC());
  EXPECT_EQ(image->get_file_at(0), nullptr);
}

TEST_F(PlasmaModuleTest, DefaultParameters) {
  EffectPtrC plasma = make_plasma();
  ParamGroupC* transform = plasma->get_param_group(0);
  EXPECT_EQ(plasma->get_default_param(DEFAULT_PARAM_POSITION), transform->get_param(0));
  EXPECT_EQ(plasma->get_default_param(DEFAULT_PARAM_ROTATION), transform->get_param(2));
  EXPECT_EQ(plasma->get_default_param(DEFAULT_PARAM_SCALE), transform->get_param(3));
  EXPECT_EQ(plasma->get_default_param(DEFAULT_PARAM_PIVOT), transform->get_param(1));
  EXPECT_EQ(plasma->get_default_param(0), nullptr);
  EXPECT_EQ(plasma->get_default_param(5), nullptr);
}

// A dropped file goes to "Image" when it is an image; anything else clears it.
TEST_F(PlasmaModuleTest, DefaultFileGoesToImage) {
  EffectPtrC plasma = make_plasma();
  RecordingUndoC undo;
  // set_undo_quiet lends the recorder only for calls made while it is set; the check below shows
  // the Image parameter keeps no undo afterwards.
  plasma->set_undo_quiet(&undo);
  auto* image = dynamic_cast<FileParamC*>(plasma->get_param_group(1)->get_param(4));

  ImportListC files;
  FileHandleC* picture = files.add_importable(new TestImportableC(), nullptr);
  // A test importable that reports the scene data family, so it is not taken as an image.
  struct FamilyImportableC : TestImportableC {
    ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_SCENE_DATA); }
  };
  FileHandleC* scene = files.add_importable(new FamilyImportableC(), nullptr);

  plasma->set_default_file(0, picture);
  EXPECT_EQ(image->get_file_at(0), picture);
  // The recorder was only lent for the call.
  EXPECT_EQ(image->get_undo(), nullptr);
  // Dropping a non-image does not leave the earlier picture in place; it empties Image.
  plasma->set_default_file(0, scene);
  EXPECT_EQ(image->get_file_at(0), nullptr);
}

// A clone owns copies of every group; an undo copy shares them and leaves
// them alone when it goes.
TEST_F(PlasmaModuleTest, CloneCopiesAndUndoCopySharesTheGroups) {
  EffectPtrC plasma = make_plasma();
  plasma->set_name("swirl");
  set_vec2(plasma.get(), 3, 0, {12, 34});
  set_float(plasma.get(), 0, 2, 45);

  // A clone copies the name and every value but owns new groups whose parameters name the clone's
  // groups as parent, so a change to the clone does not reach the original.
  auto* clone = dynamic_cast<EffectC*>(plasma->clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->get_name(), "swirl");
  for (int g = 0; g < 5; ++g) {
    EXPECT_NE(clone->get_param_group(g), plasma->get_param_group(g));
    EXPECT_EQ(clone->get_param_group(g)->get_param(0)->get_parent(), clone->get_param_group(g));
  }
  EXPECT_EQ(get_vec2(clone, 3, 0), (Vec2C{12, 34}));
  EXPECT_EQ(get_float(clone, 0, 2), 45.0f);
  set_vec2(clone, 3, 0, {1, 2});
  EXPECT_EQ(get_vec2(plasma.get(), 3, 0), (Vec2C{12, 34}));
  EXPECT_EQ(clone->get_default_param(DEFAULT_PARAM_ROTATION), clone->get_param_group(0)->get_param(2));
  clone->release();

  // clone_for_undo shares the original's groups; releasing it leaves their values untouched, as
  // the check after release shows.
  auto* snapshot = dynamic_cast<EffectC*>(plasma->clone_for_undo());
  ASSERT_NE(snapshot, nullptr);
  for (int g = 0; g < 5; ++g) EXPECT_EQ(snapshot->get_param_group(g), plasma->get_param_group(g));
  EXPECT_EQ(snapshot->get_default_param(DEFAULT_PARAM_POSITION), plasma->get_default_param(DEFAULT_PARAM_POSITION));
  snapshot->release();
  EXPECT_EQ(get_vec2(plasma.get(), 3, 0), (Vec2C{12, 34}));

  // A group on its own: clone copies the members, undo copy shares them.
  ParamGroupC* warp = plasma->get_param_group(3);
  // A group cloned on its own gets new parameters and keeps its name; its undo copy holds the very
  // same parameters.
  auto* group_clone = dynamic_cast<ParamGroupC*>(warp->clone());
  ASSERT_EQ(group_clone->get_param_count(), 4);
  EXPECT_NE(group_clone->get_param(0), warp->get_param(0));
  EXPECT_STREQ(group_clone->get_name(), "Warp");
  group_clone->release();
  auto* group_snapshot = dynamic_cast<ParamGroupC*>(warp->clone_for_undo());
  EXPECT_EQ(group_snapshot->get_param(0), warp->get_param(0));
  group_snapshot->release();
  EXPECT_EQ(get_vec2(plasma.get(), 3, 0), (Vec2C{12, 34}));
}

// Without a device nothing is drawn, but the placement is still worked out:
// p -> rotate(((p + pivot) * scale), r) + position, corners +-Size/2.
TEST_F(PlasmaModuleTest, PlacementBoxAndHitTestWithoutDevice) {
  // Worked for "plain": the corner (-160, -120) of 320 x 240 plus pivot (5, 0) is (-155, -120),
  // times scale (2, 1) is (-310, -120), plus position (10, 20) gives (-300, -100); the opposite
  // corner (165, 120) becomes (340, 140). For the quarter turn, (-160, -120) turns to (120, -160)
  // and (160, 120) to (-120, 160), each moved by (100, 50).
  struct Case {
    const char* what;
    Vec2C position, pivot, scale, size;
    float degrees;
    Vec2C corner0, corner2;  // bottom-left and top-right as placed
    Rect2C box;
  };
  const Case cases[] = {
      {"plain", {10, 20}, {5, 0}, {2, 1}, {320, 240}, 0, {-300, -100}, {340, 140}, {{-300, -100}, {340, 140}}},
      // A quarter turn counter-clockwise: (x, y) -> (-y, x).
      {"quarter turn", {100, 50}, {0, 0}, {1, 1}, {320, 240}, 90, {220, -110}, {-20, 210}, {{-20, -110}, {220, 210}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EffectPtrC plasma = make_plasma();
    set_vec2(plasma.get(), 0, 0, c.position);
    set_vec2(plasma.get(), 0, 1, c.pivot);
    set_float(plasma.get(), 0, 2, c.degrees);
    set_vec2(plasma.get(), 0, 3, c.scale);
    set_vec2(plasma.get(), 1, 0, c.size);
    // A null list and a list with no devices must both skip drawing yet leave the same bounding
    // box.
    for (DeviceListC* devices : {static_cast<DeviceListC*>(nullptr), &m_rEmptyDevices}) {
      plasma->eval_and_draw(0, devices, nullptr);
      const Rect2C box = plasma->get_bounding_box();
      EXPECT_NEAR(box.min.x, c.box.min.x, 1e-3);
      EXPECT_NEAR(box.min.y, c.box.min.y, 1e-3);
      EXPECT_NEAR(box.max.x, c.box.max.x, 1e-3);
      EXPECT_NEAR(box.max.y, c.box.max.y, 1e-3);
    }
    // The position is where the pivoted, scaled rectangle sits, so it lies inside; one unit past
    // the box's upper corner lies outside.
    EXPECT_TRUE(plasma->hit_test(c.position));
    EXPECT_FALSE(plasma->hit_test(c.box.max + Vec2C{1, 1}));
    EXPECT_NE(plasma->get_transform(), nullptr);
  }
  // On the edges of an unrotated rectangle: left and bottom hit, right and top do not.
  EffectPtrC plasma = make_plasma();
  set_vec2(plasma.get(), 1, 0, {100, 50});
  // With default placement the 100 x 50 rectangle spans x from -50 to 50 and y from -25 to 25; the
  // hits below show the lower edges count as inside and the upper ones do not.
  plasma->eval_and_draw(0, &m_rEmptyDevices, nullptr);
  EXPECT_TRUE(plasma->hit_test({-50, 0}));
  EXPECT_TRUE(plasma->hit_test({0, -25}));
  EXPECT_FALSE(plasma->hit_test({50, 0}));
  EXPECT_FALSE(plasma->hit_test({0, 25}));
  EXPECT_TRUE(plasma->hit_test({49.9f, 24.9f}));
}

// ---- chunks -----------------------------------------------------------------

struct RawChunkC {
  // Each chunk starts with three 32-bit words: id, version, and total size including the 12-byte
  // header; only the bytes after the header are kept.
  uint32_t m_ui32Id;
  uint32_t m_ui32Version;
  std::vector<uint8_t> m_rPayload;
};

std::vector<RawChunkC> split_chunks(const std::vector<uint8_t>& bytes) {
  std::vector<RawChunkC> out;
  size_t at = 0;
  // Header words are copied straight from the bytes, so they are read in host byte order.
  while (at + 12 <= bytes.size()) {
    uint32_t header[3];
    std::memcpy(header, bytes.data() + at, sizeof header);
    // A size below 12 would not move past its own header and a size past the end would read beyond
    // the data, so either one stops the walk.
    if (header[2] < 12 || at + header[2] > bytes.size()) break;
    out.push_back({header[0], header[1], {bytes.begin() + at + 12, bytes.begin() + at + header[2]}});
    at += header[2];
  }
  // Every byte must belong to a whole chunk; a malformed or cut-off tail leaves at short of the
  // end and fails here.
  EXPECT_EQ(at, bytes.size());
  return out;
}

// Passes only the payload with its id and version to chunk, so an edited payload of a new length
// is framed again instead of keeping its old size.
ByteBuilderC join_chunks(const std::vector<RawChunkC>& chunks) {
  ByteBuilderC out;
  for (const RawChunkC& c : chunks) {
    ByteBuilderC payload;
    payload.raw(c.m_rPayload.data(), c.m_rPayload.size());
    out.chunk(c.m_ui32Id, c.m_ui32Version, payload);
  }
  return out;
}

std::vector<uint32_t> ids_of(const std::vector<RawChunkC>& chunks) {
  std::vector<uint32_t> ids;
  for (const RawChunkC& c : chunks) ids.push_back(c.m_ui32Id);
  return ids;
}

// The pointer points into the vector, so a later insert into that vector may invalidate it;
// callers finish with it before inserting.
RawChunkC* find_chunk(std::vector<RawChunkC>& chunks, uint32_t id) {
  for (RawChunkC& c : chunks)
    if (c.m_ui32Id == id) return &c;
  return nullptr;
}

class PlasmaChunkTest : public PlasmaModuleFixtureC {
 protected:
  // An effect with something other than the default in every group, one
  // parameter animated.
  EffectPtrC make_changed() {
    // Span 0 to 960; every group gets a non-default value, and Rotation also gets group flags.
    EffectPtrC plasma = make_plasma();
    plasma->set_name("swirl");
    plasma->get_time_segment()->add_key(0);
    plasma->get_time_segment()->add_key(960);
    set_vec2(plasma.get(), 0, 0, {12.5f, -3});
    set_float(plasma.get(), 0, 2, 30);
    set_vec2(plasma.get(), 1, 0, {200, 100});
    set_vec2(plasma.get(), 1, 3, {2, 3});
    auto* color = dynamic_cast<ColorParamC*>(plasma->get_param_group(1)->get_param(1));
    const RgbaColorC tint(0.25f, 0.5f, 0.75f, 1);
    color->set_value(0, &tint);
    const int32_t mode = 1;
    dynamic_cast<IntParamC*>(plasma->get_param_group(1)->get_param(2))->set_value(0, &mode);
    ParameterC* ripple = plasma->get_param_group(2)->get_param(0);
    // The flag goes on before both writes, so the amount carries values at 0 and at 480; the
    // reload test reads 70 back at 480.
    ripple->add_flags(PARAM_ANIMATED);
    set_float(plasma.get(), 2, 0, 10);
    const float later = 70;
    dynamic_cast<FloatParamC*>(ripple)->set_value(480, &later);
    set_vec2(plasma.get(), 3, 1, {-40, 20});
    set_vec2(plasma.get(), 4, 2, {-5, 15});
    plasma->get_param_group(4)->set_flags(0x41);
    return plasma;
  }

  std::vector<uint8_t> save(EffectC* plasma) {
    MemoryChunkWriterC writer;
    // The writer ends up holding only the effect's own top-level chunks, which split_chunks takes
    // apart.
    EXPECT_EQ(plasma->save(&writer), STATUS_OK);
    return writer.get_data();
  }

  // Loads `payload` as the inside of an effect chunk into a new plasma.
  EffectPtrC load(const std::vector<uint8_t>& payload) {
    ByteBuilderC inner;
    inner.raw(payload.data(), payload.size());
    // The payload goes inside one outer chunk behind the project signature, so the reader opens it
    // as it would a project file.
    const std::vector<uint8_t> file = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
    MemoryChunkReaderC reader;
    EXPECT_EQ(reader.open_memory(file.data(), file.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH), STATUS_OK);
    // begin_chunk enters the outer chunk, so the effect's load sees the payload's chunks as its
    // own.
    EXPECT_EQ(reader.begin_chunk(), STATUS_OK);
    EffectPtrC loaded = make_plasma();
    // status_succeeded accepts any success status, not only STATUS_OK.
    EXPECT_TRUE(status_succeeded(loaded->load(&reader)));
    reader.end_chunk();
    return loaded;
  }
};

TEST_F(PlasmaChunkTest, EffectAndGroupLayout) {
  EffectPtrC plasma = make_changed();
  std::vector<RawChunkC> top = split_chunks(save(plasma.get()));
  // 0x1000 leads, then one chunk per group in group order, so group g sits at position g + 1 and
  // the ids are not ascending: Attributes is 0x6000 and comes second.
  EXPECT_EQ(ids_of(top), (std::vector<uint32_t>{0x1000, 0x2000, 0x6000, 0x3000, 0x4000, 0x5000}));
  // Inner ids per group in written order: a 0x1000 head, then one chunk per parameter; Attributes
  // writes 0x4000 before 0x3000, and Rotation has only three parameters.
  const std::vector<uint32_t> members[] = {{0x1000, 0x2000, 0x3000, 0x4000, 0x5000},
                                           {0x1000, 0x2000, 0x4000, 0x3000, 0x5000, 0x6000},
                                           {0x1000, 0x2000, 0x3000, 0x4000, 0x5000},
                                           {0x1000, 0x2000, 0x3000, 0x4000, 0x5000},
                                           {0x1000, 0x2000, 0x3000, 0x4000}};
  for (size_t g = 0; g < 5; ++g) {
    const RawChunkC& group = top[g + 1];
    SCOPED_TRACE(group.m_ui32Id);
    EXPECT_EQ(group.m_ui32Version, 1u);
    const std::vector<RawChunkC> inside = split_chunks(group.m_rPayload);
    EXPECT_EQ(ids_of(inside), members[g]);
    for (const RawChunkC& c : inside) {
      EXPECT_EQ(c.m_ui32Version, 1u);
      // The 0x1000 head is skipped; every other inner chunk's payload must open with 0x1000, the
      // id of the parameter's first own chunk.
      if (c.m_ui32Id == 0x1000) continue;
      // The parameter's own chunks follow at once, without a type word.
      ASSERT_GE(c.m_rPayload.size(), 4u);
      uint32_t first = 0;
      std::memcpy(&first, c.m_rPayload.data(), 4);
      EXPECT_EQ(first, 0x1000u);
    }
  }
  // The group head: name and flags.
  const std::vector<RawChunkC> rotation = split_chunks(top[5].m_rPayload);
  // The Rotation head holds the group name encoded by str followed by the flags word set in
  // make_changed.
  const std::vector<uint8_t> head = ByteBuilderC().str("Rotation").u32(0x41).bytes();
  EXPECT_EQ(rotation[0].m_rPayload, head);
}

TEST_F(PlasmaChunkTest, SaveLoadSaveIsByteIdentical) {
  EffectPtrC plasma = make_changed();
  const std::vector<uint8_t> bytes = save(plasma.get());
  EffectPtrC loaded = load(bytes);
  EXPECT_STREQ(loaded->get_name(), "swirl");
  EXPECT_EQ(get_vec2(loaded.get(), 0, 0), (Vec2C{12.5f, -3}));
  EXPECT_EQ(get_vec2(loaded.get(), 1, 0), (Vec2C{200, 100}));
  EXPECT_EQ(get_vec2(loaded.get(), 1, 3), (Vec2C{2, 3}));
  EXPECT_EQ(get_vec2(loaded.get(), 3, 1), (Vec2C{-40, 20}));
  EXPECT_EQ(get_vec2(loaded.get(), 4, 2), (Vec2C{-5, 15}));
  // The animated ripple amount keeps its value at 480, not only the one at 0.
  EXPECT_EQ(get_float(loaded.get(), 2, 0, 480), 70.0f);
  EXPECT_EQ(loaded->get_param_group(4)->get_flags(), 0x41u);
  // Saving the reloaded effect must give the very same bytes, so loading restores every saved
  // value and the save order does not depend on how the effect was made.
  EXPECT_EQ(save(loaded.get()), bytes);
}

// Unknown chunks, and known ones of another version, are skipped at both
// levels; everything around them still loads.
TEST_F(PlasmaChunkTest, SkipsUnknownChunksAndOtherVersions) {
  EffectPtrC plasma = make_changed();
  const std::vector<uint8_t> bytes = save(plasma.get());
  std::vector<RawChunkC> top = split_chunks(bytes);

  RawChunkC* attributes = find_chunk(top, 0x6000);
  ASSERT_NE(attributes, nullptr);
  std::vector<RawChunkC> inside = split_chunks(attributes->m_rPayload);
  // An unknown chunk right after the Attributes head must be skipped without losing the members
  // that follow it.
  inside.insert(inside.begin() + 1, RawChunkC{0x7777, 1, {1, 2, 3, 4, 5}});
  // This inner chunk's version is set to 2, so the loader passes it over; Size then reads as 320 x
  // 240 below.
  find_chunk(inside, 0x6000)->m_ui32Version = 2;  // "Size" keeps its default
  // Done before top is changed, since attributes points into top.
  attributes->m_rPayload = join_chunks(inside).bytes();

  // The "Warp" group a second time, changed and of version 2, and a chunk
  // nobody knows.
  EffectPtrC other = make_plasma();
  set_vec2(other.get(), 3, 1, {99, 99});
  std::vector<RawChunkC> other_top = split_chunks(save(other.get()));
  // Taken from a default effect with only the Warp center changed to (99, 99).
  RawChunkC warp_v2 = *find_chunk(other_top, 0x4000);
  warp_v2.m_ui32Version = 2;
  // An unknown top-level chunk goes between Transform and Attributes, and the changed Warp of
  // version 2 goes last; Warp center loading as (-40, 20) shows that copy is ignored.
  top.insert(top.begin() + 2, RawChunkC{0x9000, 1, {0, 0, 0, 0}});
  top.push_back(warp_v2);

  EffectPtrC loaded = load(join_chunks(top).bytes());
  EXPECT_STREQ(loaded->get_name(), "swirl");
  EXPECT_EQ(get_vec2(loaded.get(), 1, 0), (Vec2C{320, 240}));
  EXPECT_EQ(get_vec2(loaded.get(), 1, 3), (Vec2C{2, 3}));
  EXPECT_EQ(get_vec2(loaded.get(), 3, 1), (Vec2C{-40, 20}));
  EXPECT_EQ(get_vec2(loaded.get(), 4, 2), (Vec2C{-5, 15}));
  // Transform's rotation loads although an unknown chunk follows it.
  EXPECT_EQ(get_float(loaded.get(), 0, 2), 30.0f);
}

// ---- the grid ----------------------------------------------------------------

Vec2C grid_point(const std::vector<Vec2C>& grid, int row, int column) {
  // Points are stored row by row; the linear test shows column 40 and row 30 reach the far corner.
  return grid[static_cast<size_t>(row * PLASMA_GRID_WIDTH + column)];
}

std::vector<Vec2C> grid_of(const PlasmaWarpC& warp, int32_t t) {
  // The buffer is sized by PLASMA_GRID_POINTS and filled in place.
  std::vector<Vec2C> grid(PLASMA_GRID_POINTS);
  compute_plasma_grid(warp, t, grid.data());
  return grid;
}

void expect_near(const Vec2C& got, const Vec2C& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(PlasmaGrid, CentresNormaliseIntoTextureSpace) {
  struct Case {
    Vec2C center, size, want;
  };
  // The centre is divided by the size and moved by 0.5: (50, -25) / (200, 100) is (0.25, -0.25),
  // plus 0.5 gives (0.75, 0.25).
  const Case cases[] = {{{160, 0}, {320, 240}, {1, 0.5f}},   {{0, 0}, {320, 240}, {0.5f, 0.5f}},
                        {{-160, 120}, {320, 240}, {0, 1}},   {{50, -25}, {200, 100}, {0.75f, 0.25f}}};
  for (const Case& c : cases) EXPECT_EQ(normalise_plasma_center(c.center, c.size), c.want);
}

TEST(PlasmaGrid, NoRotationWithoutAmountOrAtTimeZero) {
  struct Case {
    float amount;
    Vec2C speed;
    int32_t t;
  };
  const Case cases[] = {{0, {0.3f, 0.3f}, 0},   {0, {0.3f, -0.7f}, 1234}, {0, {1, 1}, 99999},
                        {3, {0.3f, 0.3f}, 0},   {10, {-1, 1}, 0}};
  for (const Case& c : cases) {
    // (1, 0) is the pair for no turn, as the quarter-turn cases below read (c, s) = (0, 1); it
    // must come out for a zero amount at any time and for any amount at t = 0.
    EXPECT_EQ(plasma_rotation_terms(c.amount, c.speed, plasma_phase(c.t)), (Vec2C{1, 0}))
        << c.amount << " at " << c.t;
  }
  // At t = 256 the phase is exactly 2.
  EXPECT_EQ(plasma_phase(256), 2.0f);
}

// All amounts 0: the coordinates run linearly from (0, 0) at the first
// corner to the tile counts at the opposite one, whatever the time.
TEST(PlasmaGrid, WithoutAmountsTheGridIsLinear) {
  PlasmaWarpC warp;
  // Frequencies and speeds are all non-zero and t is 5000, so only the zero amounts can keep the
  // grid linear.
  warp.m_rTile = {2, 3};
  warp.m_rWarpFrequency = {7.5f, 7.5f};
  warp.m_rWarpSpeed = {0.3f, 0.3f};
  warp.m_f32RippleFrequency = 30;
  warp.m_f32RippleSpeed = 0.3f;
  warp.m_rRotationSpeed = {0.3f, 0.3f};
  const std::vector<Vec2C> grid = grid_of(warp, 5000);
  expect_near(grid_point(grid, 0, 0), {0, 0});
  expect_near(grid_point(grid, 0, 40), {2, 0});
  expect_near(grid_point(grid, 30, 40), {2, 3});
  expect_near(grid_point(grid, 30, 0), {0, 3});
  expect_near(grid_point(grid, 15, 20), {1, 1.5f});
  // Row 10 of 30 with 3 tiles gives 10 / 30 * 3 = 1, and column 4 of 40 with 2 tiles gives 4 / 40
  // * 2 = 0.2.
  expect_near(grid_point(grid, 10, 4), {0.2f, 1});
}

// Worked points with one distortion at a time (the others at 0).
TEST(PlasmaGrid, WorkedPoints) {
  struct Case {
    const char* what;
    PlasmaWarpC warp;
    int32_t t;
    int row, column;
    Vec2C want;
  };
  PlasmaWarpC quarter;  // amount pi/2, speed 1: at t = 2011, sin(tau * 0.1) is 1 to 1e-6
  // Amount times a sine of 1 makes the angle pi/2, so c = 0 and s = 1.
  quarter.m_f32RotationAmount = 1.5707963f;
  quarter.m_rRotationSpeed = {1, 1};
  PlasmaWarpC ripple;  // amount 0.3, frequency 30 around the middle
  ripple.m_f32RippleAmount = 0.3f;
  ripple.m_f32RippleFrequency = 30;
  ripple.m_f32RippleSpeed = 0.3f;
  PlasmaWarpC warp_x;  // x stretched by 1 + 0.5 sin(3 pi y) about the left edge
  warp_x.m_rWarpAmount = {0.5f, 0};
  warp_x.m_rWarpCenter = {0, 0.5f};
  warp_x.m_rWarpFrequency = {9.4247780f, 0};
  // At the middle of the ripple the distance is 0, so the sine is 0 and the point stays (0.5,
  // 0.5); on the warp's left edge u = 0, so stretching leaves x at 0.
  const Case cases[] = {
      // c = 0, s = 1: a quarter turn about the middle; corner 0 samples (1, 0).
      {"rotation corner", quarter, 2011, 0, 0, {1, 0}},
      {"rotation middle", quarter, 2011, 15, 20, {0.5f, 0.5f}},
      // (u, v) = (1, 0): d = sqrt(0.5), k = 1 + 0.3 sin(30 sqrt(0.5)) = 1.2105451.
      {"ripple at t=0", ripple, 0, 0, 40, {1.2105451f, 0}},
      {"ripple middle", ripple, 0, 15, 20, {0.5f, 0.5f}},
      // (u, v) = (1, 1/6): sin(pi/2) = 1, so x = 1 * 1.5; y is not warped.
      {"warp x", warp_x, 0, 5, 40, {1.5f, 0.1666667f}},
      {"warp x on the centre line", warp_x, 0, 5, 0, {0, 0.1666667f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Vec2C> grid = grid_of(c.warp, c.t);
    // 1e-4 allows for the worked values being rounded to seven digits.
    expect_near(grid_point(grid, c.row, c.column), c.want, 1e-4f);
  }
}

}  // namespace
