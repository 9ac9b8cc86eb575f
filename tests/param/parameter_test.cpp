/*
 * Tests the parameter kinds (integer, float, two- and three-component vector, colour, text and
 * file): construction and flags, ranges, how stored values and track keys become values, clamping,
 * change notices to the owning effect, labels, text copies, file filtering and time mapping, and
 * copies. Animated parameters get their keys through fill_track, and notices are checked against
 * the NoticeEffectC record as (group id, parameter id, time) triples. The one load goes through
 * ChunkSourceC, which wraps hand-built chunks the way an owner does.
 */
#include "param/parameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/text_param.h"
#include "param/vector_param.h"
#include "param_test_support.h"
#include "timeline/time_base.h"

namespace {

using NoticeT = std::tuple<int32_t, int32_t, int32_t>;

TEST(ParameterBasics, ConstructionFlagsAndTypes) {
  const RgbaColorC white(1, 1, 1, 1);
  struct CaseC {
    std::unique_ptr<ParameterC> param;
    int32_t type;
    uint32_t flags;
    bool has_track;
  };
  // Each row pairs a constructor call with the type, whole flag word and track presence it must
  // give; the two integer rows differ only in the animatable switch and the limits, and their
  // flags differ with them.
  CaseC cases[] = {
      {std::make_unique<IntParamC>(nullptr, "Mode", 0, 1, 2, true, 0, 2, 1), PARAM_TYPE_INT, 0x680, true},
      {std::make_unique<IntParamC>(nullptr, "Count", 5, 1, 1, false, 0, 0, 1), PARAM_TYPE_INT, 0x080, true},
      {std::make_unique<FloatParamC>(nullptr, "Size", 1, 2, 1, true, 0, 0, 0.1f), PARAM_TYPE_FLOAT, 0x280, true},
      {std::make_unique<Vec2ParamC>(nullptr, "Pos", Vec2C(), 3, 1, true, Vec2C(-1, -1), Vec2C(1, 1)),
       PARAM_TYPE_VECTOR2, 0x680, true},
      {std::make_unique<Vec3ParamC>(nullptr, "Rot", Vec3C(), 4, 1, false, Vec3C(), Vec3C()), PARAM_TYPE_VECTOR3,
       0x080, true},
      {std::make_unique<ColorParamC>(nullptr, "Colour", white, 5, 16, true), PARAM_TYPE_COLOR, 0x280, true},
      {std::make_unique<TextParamC>(nullptr, "Text", "hi", 6, 0), PARAM_TYPE_TEXT, 0x080, false},
      {std::make_unique<FileParamC>(nullptr, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 7, 0, true),
       PARAM_TYPE_FILE, 0xa80, true},
  };
  for (CaseC& c : cases) {
    SCOPED_TRACE(c.param->get_name());
    EXPECT_EQ(c.param->get_type(), c.type);
    EXPECT_EQ(c.param->get_flags(), c.flags);
    // Every kind starts with a spare of 60, whatever its arguments.
    EXPECT_EQ(c.param->get_spare(), 60);
    EXPECT_EQ(c.param->get_track() != nullptr, c.has_track);
    EXPECT_EQ(c.param->get_undo_source(), nullptr);
    // A fresh object of the same class.
    ParameterC* fresh = c.param->create();
    EXPECT_EQ(fresh->get_type(), c.type);
    fresh->release();
  }
}

TEST(ParameterBasics, FlagSpareAndIncrementOperations) {
  // An unlimited, non-animatable integer starts with exactly the bit PARAM_BASE toggles (0x080 in
  // the table above), so after the toggle only PARAM_ANIMATED, 0x100, is left.
  IntParamC p(nullptr, "n", 0, 1, 0, false, 0, 0, 3);
  p.add_flags(PARAM_ANIMATED);
  p.toggle_flags(PARAM_BASE);
  EXPECT_EQ(p.get_flags(), 0x100u);
  p.remove_flags(PARAM_ANIMATED);
  EXPECT_EQ(p.get_flags(), 0u);
  // Spares below 1 are raised to 1: both 0 and -7 read back as 1.
  p.set_spare(0);
  EXPECT_EQ(p.get_spare(), 1);
  p.set_spare(-7);
  EXPECT_EQ(p.get_spare(), 1);
  p.set_spare(25);
  EXPECT_EQ(p.get_spare(), 25);
  // A null name is stored as an empty string.
  p.set_name(nullptr);
  EXPECT_STREQ(p.get_name(), "");

  EXPECT_EQ(p.get_increment(), 3.0f);
  // An integer parameter truncates its increment toward zero: 2.7 becomes 2 and -2.7 becomes -2.
  p.set_increment(2.7f);
  EXPECT_EQ(p.get_increment(), 2.0f);
  p.set_increment(-2.7f);
  EXPECT_EQ(p.get_increment(), -2.0f);

  ColorParamC c(nullptr, "c", RgbaColorC(), 0, 0, false);
  // Setting 5 on a colour still reads back 1/256 (0.00390625); text and file parameters answer a
  // step of 1.
  c.set_increment(5);
  EXPECT_EQ(c.get_increment(), 0.00390625f);
  TextParamC t(nullptr, "t", "", 0, 0);
  FileParamC f(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, false);
  EXPECT_EQ(t.get_increment(), 1.0f);
  EXPECT_EQ(f.get_increment(), 1.0f);
}

TEST(ParameterBasics, RangesInTheTypesOwnValues) {
  float lo = 7, hi = 7;
  IntParamC i(nullptr, "i", 0, 0, 0, false, -3, 4, 1);
  EXPECT_TRUE(i.get_range(&lo, &hi));
  EXPECT_EQ(lo, -3.0f);
  EXPECT_EQ(hi, 4.0f);
  // Equal limits mean no range: get_range answers false and the clamp flag is cleared.
  i.set_range(2, 2);
  EXPECT_FALSE(i.get_range(&lo, &hi));
  EXPECT_EQ(i.get_flags() & PARAM_CLAMPED, 0u);

  FloatParamC f(nullptr, "f", 0, 0, 0, false, 0, 0, 1);
  EXPECT_FALSE(f.get_range(&lo, &hi));
  f.set_range(-0.5f, 0.5f);
  EXPECT_TRUE(f.get_range(&lo, &hi));
  EXPECT_EQ(hi, 0.5f);

  // Limits that differ in z alone are enough for a range.
  Vec3ParamC v(nullptr, "v", Vec3C(), 0, 0, false, Vec3C(0, 0, 0), Vec3C(0, 0, 1));
  Vec3C vlo, vhi;
  EXPECT_TRUE(v.get_range(&vlo, &vhi));
  EXPECT_EQ(vhi, Vec3C(0, 0, 1));
  EXPECT_EQ(*v.get_max(), Vec3C(0, 0, 1));

  ColorParamC c(nullptr, "c", RgbaColorC(), 0, 0, false);
  RgbaColorC clo(5, 5, 5, 5), chi;
  // A colour built without limits still reports 0..1 per channel, overwriting outputs that started
  // at 5.
  EXPECT_TRUE(c.get_range(&clo, &chi));
  EXPECT_EQ(clo, RgbaColorC(0, 0, 0, 0));
  EXPECT_EQ(chi, RgbaColorC(1, 1, 1, 1));

  TextParamC t(nullptr, "t", "", 0, 0);
  FileParamC file(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, false);
  // Text and file parameters have no range and leave the outputs untouched, as lo set to 9 shows.
  lo = 9;
  EXPECT_FALSE(t.get_range(&lo, &hi));
  EXPECT_FALSE(file.get_range(&lo, &hi));
  EXPECT_EQ(lo, 9.0f);
}

// ---- values ----------------------------------------------------------------

// Makes `param` animated and gives its track linear keys (0, v0) and (100, v1).
void animate(ParameterC& param, std::initializer_list<float> v0, std::initializer_list<float> v1) {
  param.add_flags(PARAM_ANIMATED);
  // Both keys are linear, so at time 50 the value is the midpoint of v0 and v1.
  fill_track(*param.get_track(), {{0, KEY_LINEAR, v0}, {100, KEY_LINEAR, v1}});
}

TEST(ParameterValues, DefaultsAreClampedOnlyWhenLimitsDiffer) {
  int32_t i = 0;
  // Limits 0..10 clamp the default 20 to 10, while equal limits 0..0 leave it at 20.
  IntParamC limited(nullptr, "i", 20, 0, 0, false, 0, 10, 1);
  limited.get_value(0, &i);
  EXPECT_EQ(i, 10);
  IntParamC open(nullptr, "i", 20, 0, 0, false, 0, 0, 1);
  open.get_value(0, &i);
  EXPECT_EQ(i, 20);
  Vec2C v;
  // Each component clamps on its own: (5, -5) within (0, 0)..(1, 1) gives (1, 0).
  Vec2ParamC vec(nullptr, "v", Vec2C(5, -5), 0, 0, false, Vec2C(0, 0), Vec2C(1, 1));
  vec.get_value(0, &v);
  EXPECT_EQ(v, Vec2C(1, 0));
  RgbaColorC c;
  // A colour clamps its default to 0..1 without being given limits: (2, -1, 0.5, 1) gives (1, 0,
  // 0.5, 1).
  ColorParamC colour(nullptr, "c", RgbaColorC(2, -1, 0.5f, 1), 0, 0, false);
  colour.get_value(0, &c);
  EXPECT_EQ(c, RgbaColorC(1, 0, 0.5f, 1));
}

TEST(ParameterValues, TrackResultsAreClampedWhenLimited) {
  struct CaseC {
    float min, max;
    int32_t t;
    float expected;
  };
  // With keys -5 at 0 and 5 at 100, limits of +-1 clip both ends and leave the midpoint 0; equal
  // limits give the raw -5 and 5, and past the last key at 1000 the value holds at 5.
  const CaseC cases[] = {
      {-1, 1, 0, -1}, {-1, 1, 100, 1}, {-1, 1, 50, 0},     // keys -5 and 5, limits +-1
      {0, 0, 0, -5},  {0, 0, 100, 5},  {0, 0, 1000, 5},    // equal limits: unlimited
  };
  for (const CaseC& c : cases) {
    FloatParamC p(nullptr, "f", 0.25f, 0, 0, true, c.min, c.max, 0.1f);
    animate(p, {-5}, {5});
    float v = 99;
    p.get_value(c.t, &v);
    EXPECT_FLOAT_EQ(v, c.expected) << c.min << ".." << c.max << " at " << c.t;
  }
  // An unlimited parameter passes far-out track values unchanged.
  FloatParamC wide(nullptr, "f", 0, 0, 0, true, 0, 0, 0.1f);
  animate(wide, {-1e6f}, {1e6f});
  float v = 0;
  wide.get_value(0, &v);
  EXPECT_EQ(v, -1e6f);
}

TEST(ParameterValues, NanFromATrackBecomesTheMinimum) {
  // A NaN from the track reads as the lower limit: 2 for the float and -4 for the integer.
  FloatParamC f(nullptr, "f", 0, 0, 0, true, 2, 3, 0.1f);
  animate(f, {std::nanf("")}, {std::nanf("")});
  float v = 0;
  f.get_value(50, &v);
  EXPECT_EQ(v, 2.0f);
  IntParamC i(nullptr, "i", 0, 0, 0, true, -4, 4, 1);
  animate(i, {std::nanf("")}, {std::nanf("")});
  int32_t n = 0;
  i.get_value(50, &n);
  EXPECT_EQ(n, -4);
  ColorParamC c(nullptr, "c", RgbaColorC(), 0, 0, true);
  // In a colour, NaN red becomes 0 while the other channels clamp as usual: 2 to 1, -1 to 0, 0.5
  // kept.
  animate(c, {std::nanf(""), 2, -1, 0.5f}, {std::nanf(""), 2, -1, 0.5f});
  RgbaColorC rgba;
  c.get_value(50, &rgba);
  EXPECT_EQ(rgba, RgbaColorC(0, 1, 0, 0.5f));
}

TEST(ParameterValues, IntegerTrackValuesTruncateBeforeClamping) {
  struct CaseC {
    float v0, v1;
    int32_t t;
    int32_t expected;
  };
  // Truncation is toward zero, so 2.9 gives 2 and -2.9 gives -2; then clamping: 0 to 100 at 100
  // gives 100, clamped to 50, and -100 to 0 at 40 gives -100 + 0.4 * 100 = -60, clamped to -50.
  const CaseC cases[] = {
      {2, 3, 90, 2}, {-2, -3, 90, -2},          // 2.9 and -2.9
      {0, 100, 100, 50}, {-100, 0, 40, -50},    // 100 and -60 meet the limits of +-50
  };
  for (const CaseC& c : cases) {
    IntParamC p(nullptr, "i", 0, 0, 0, true, -50, 50, 1);
    animate(p, {c.v0}, {c.v1});
    int32_t v = 0;
    p.get_value(c.t, &v);
    EXPECT_EQ(v, c.expected) << c.v0 << " to " << c.v1 << " at " << c.t;
  }
}

TEST(ParameterValues, AnimatedWithoutKeysAnswersTheStoredValue) {
  FloatParamC f(nullptr, "f", 0.75f, 0, 0, true, 0, 0, 0.1f);
  // The animated flag with no keys falls back to the value given at construction.
  f.add_flags(PARAM_ANIMATED);
  float v = 0;
  f.get_value(10, &v);
  EXPECT_EQ(v, 0.75f);
  // ... and keys of a static parameter are ignored.
  FloatParamC s(nullptr, "f", 0.75f, 0, 0, true, 0, 0, 0.1f);
  fill_track(*s.get_track(), {{0, KEY_LINEAR, {3}}});
  s.get_value(10, &v);
  EXPECT_EQ(v, 0.75f);
}

TEST(ParameterValues, ColourSetIsClampedLoadedIsNot) {
  ColorParamC c(nullptr, "c", RgbaColorC(), 0, 0, false);
  const RgbaColorC wild(1.5f, -0.2f, 0.5f, 1);
  c.set_value(0, &wild);
  RgbaColorC out;
  c.get_value(0, &out);
  EXPECT_EQ(out, RgbaColorC(1, 0, 0.5f, 1));

  ColorParamC loaded(nullptr, "c", RgbaColorC(), 0, 0, false);
  // The same four floats read back through load are kept as they are, out-of-range channels
  // included.
  ChunkSourceC source(ByteBuilderC().chunk(0x6000, 1, ByteBuilderC().f32(1.5f).f32(-0.2f).f32(0.5f).f32(1)));
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  loaded.get_value(0, &out);
  EXPECT_EQ(out, wild);
}

TEST(ParameterValues, SetValueClampsStoresAndNotifies) {
  NoticeEffectC effect;
  // The group id 3 and parameter id 9 make up each notice, with the time passed to set_value.
  ParamListGroupC group(&effect, "Transform", 3);
  FloatParamC f(&group, "f", 0, 9, 0, true, -1, 1, 0.1f);
  const float big = 4;
  // A static parameter clamps 4 to its limit 1 and stores it for every time; time 77 appears only
  // in the notice.
  f.set_value(77, &big);
  float v = 0;
  f.get_value(0, &v);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(f.get_track()->get_key_count(), 0);  // static: no key
  EXPECT_EQ(effect.m_rNotices, (std::vector<NoticeT>{{3, 9, 77}}));

  TextParamC t(&group, "t", "a", 4, 0);
  t.set_value(5, "b");
  // A null text is stored as empty; both text sets notify, three notices in all with the float's.
  t.set_value(6, nullptr);
  EXPECT_STREQ(t.get_value(0, nullptr, 0), "");
  EXPECT_EQ(effect.m_rNotices.size(), 3u);
  EXPECT_EQ(effect.m_rNotices[1], NoticeT(3, 4, 5));
}

TEST(ParameterValues, SetValueOnAnimatedWritesTheKeyAtThatTime) {
  NoticeEffectC effect;
  ParamListGroupC group(&effect, "Transform", 0);
  Vec2ParamC p(&group, "Pos", Vec2C(), 2, 0, true, Vec2C(), Vec2C());
  animate(p, {0, 0}, {10, 20});
  const Vec2C at_fifty(7, 7);
  p.set_value(50, &at_fifty);  // adds a key between the two
  ASSERT_EQ(p.get_track()->get_key_count(), 3);
  Vec2C out;
  p.get_value(50, &out);
  EXPECT_EQ(out, Vec2C(7, 7));
  const Vec2C at_end(1, 2);
  p.set_value(100, &at_end);  // overwrites the existing key
  EXPECT_EQ(p.get_track()->get_key_count(), 3);
  p.get_value(100, &out);
  EXPECT_EQ(out, Vec2C(1, 2));
  // The added key is smooth and the tangents were recomputed around it:
  // its neighbours at 0 and 100 give 0.5 * ((7, 7) - (0, 0) + (1, 2) - (7, 7)).
  float in[2] = {};
  keyframe(*p.get_track(), 1)->get_in_tangent(in);
  EXPECT_FLOAT_EQ(in[0], 0.5f);
  EXPECT_FLOAT_EQ(in[1], 1.0f);
  // Each set on an animated parameter notifies at its own time.
  EXPECT_EQ(effect.m_rNotices, (std::vector<NoticeT>{{0, 2, 50}, {0, 2, 100}}));

  IntParamC i(&group, "i", 0, 5, 0, true, 0, 3, 1);
  i.add_flags(PARAM_ANIMATED);
  const int32_t nine = 9;
  // With no keys yet, set_value on an animated integer adds a first key flagged KEY_HOLD holding 9
  // clamped to the limit 3, and past that only key, at 400, the value stays 3.
  i.set_value(10, &nine);
  ASSERT_EQ(i.get_track()->get_key_count(), 1);
  EXPECT_EQ(i.get_track()->get_key(0)->get_key_flags(), KEY_HOLD);
  int32_t back = 0;
  i.get_value(400, &back);
  EXPECT_EQ(back, 3);  // the clamped value went into the key
}

TEST(ParameterValues, LabelsStaySortedOnePerValue) {
  // Labels stay sorted by value, one per value: set_label on a new value inserts it in order, on
  // an existing value renames it.
  IntParamC p(nullptr, "Mode", 0, 0, 2, false, -1, 2, 1);
  p.add_label(2, "Points");
  p.add_label(0, "Fill");
  p.set_label(1, "Lines");
  ASSERT_EQ(p.get_label_count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.get_label_value(i), i);
  p.set_label(1, "Wires");
  EXPECT_EQ(p.get_label_count(), 3);
  EXPECT_STREQ(p.get_label_name(1), "Wires");
  // -1 sorts before 0, so it takes index 0.
  p.add_label(-1, "whole image");
  EXPECT_STREQ(p.get_label_name(0), "whole image");
  // Removing 0 drops one label and 42 drops none; indices outside 0..2 then answer a null name.
  p.remove_label(0);
  p.remove_label(42);
  EXPECT_EQ(p.get_label_count(), 3);
  EXPECT_EQ(p.get_label_value(1), 1);
  EXPECT_EQ(p.get_label_name(3), nullptr);
  EXPECT_EQ(p.get_label_name(-1), nullptr);
  p.clear_labels();
  EXPECT_EQ(p.get_label_count(), 0);
}

TEST(ParameterValues, TextCopiesNeverPassTheGivenSize) {
  TextParamC t(nullptr, "t", "Hello", 0, 0);
  struct CaseC {
    int32_t size;
    const char* expected;  // the buffer afterwards; '#' = untouched
  };
  // A size of 0 or less writes nothing; 4 and 5 copy that many characters with no terminator; 7
  // copies the five characters and zero-fills the rest of the 7, leaving the eighth byte alone.
  // The returned pointer is the full text every time.
  const CaseC cases[] = {
      {0, "########"}, {-3, "########"}, {4, "Hell####"}, {5, "Hello###"}, {7, "Hello\0\0#"},
  };
  for (const CaseC& c : cases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ(t.get_value(0, buffer, c.size), "Hello");
    EXPECT_EQ(std::memcmp(buffer, c.expected, sizeof buffer), 0) << c.size;
  }
}

// ---- file parameters -------------------------------------------------------

TEST(FileParameter, SetFileFilters) {
  const ClassKeyC png{0x11, 0x22};
  FileHandleC image, scene, other_class, folder;
  image.set_importable(new TestFileC(png, FAMILY_IMAGE_DATA));
  scene.set_importable(new TestFileC(png, FAMILY_SCENE_DATA));
  other_class.set_importable(new TestFileC({0x33, 0x44}, FAMILY_IMAGE_DATA));

  struct CaseC {
    ClassFamilyIdC family;
    ClassKeyC klass;
    FileHandleC* file;
    bool kept;
  };
  // The filter passes a matching family or FAMILY_NONE, and a non-empty class key must match as
  // well; a handle without an importable, and null, fail even the open filter.
  const CaseC cases[] = {
      {ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), &image, true},
      {ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), &scene, false},  // another family
      {ClassFamilyIdC(FAMILY_NONE), ClassKeyC(), &scene, true},
      {ClassFamilyIdC(FAMILY_NONE), png, &other_class, false},  // another class
      {ClassFamilyIdC(FAMILY_IMAGE_DATA), png, &image, true},
      {ClassFamilyIdC(FAMILY_NONE), ClassKeyC(), &folder, false},  // no importable
      {ClassFamilyIdC(FAMILY_NONE), ClassKeyC(), nullptr, false},
  };
  for (const CaseC& c : cases) {
    FileParamC p(nullptr, "f", c.family, c.klass, 0, 0, false);
    // Each case first stores a file its filter accepts, so the null result shows that a rejected
    // set replaces the earlier file instead of leaving it in place.
    p.set_file(0, &image);
    p.set_file(0, c.file);
    EXPECT_EQ(p.get_file_at(0), c.kept ? c.file : nullptr) << &c - cases;
  }
  for (FileHandleC* h : {&image, &scene, &other_class}) h->get_importable()->release();
}

TEST(FileParameter, AnimatedSetFileWritesTheUnfilteredFileIntoTheKey) {
  FileHandleC scene;
  scene.set_importable(new TestFileC({1, 1}, FAMILY_SCENE_DATA));
  FileParamC p(nullptr, "f", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 0, 0, true);
  p.add_flags(PARAM_ANIMATED);
  // While animated, set_file writes the file into a key without the family filter, so a scene file
  // sits on an image parameter.
  p.set_file(20, &scene);
  ASSERT_EQ(p.get_track()->get_key_count(), 1);
  EXPECT_EQ(p.get_file_at(20), &scene);  // the track answers
  p.remove_flags(PARAM_ANIMATED);
  EXPECT_EQ(p.get_file_at(20), nullptr);  // the stored file was filtered
  scene.get_importable()->release();
}

TEST(FileParameter, StaticAndAnimatedTimeMapping) {
  FileHandleC a, b;
  FileParamC p(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, true);
  p.set_frame_offset(0, 10);
  p.set_speed(0, 0.5f);
  FileHandleC* file = &a;
  int32_t file_time = 0;
  // Static mapping is (time + offset) * speed, truncated: (31 + 10) * 0.5 = 20.5 gives 20. No file
  // was set, so the returned file overwrites &a with null.
  p.get_file(31, &file, &file_time);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(file_time, 20);  // (31 + 10) * 0.5 = 20.5
  EXPECT_EQ(p.get_frame_offset(31), 10);
  EXPECT_EQ(p.get_speed(31), 0.5f);

  p.add_flags(PARAM_ANIMATED);
  p.set_file(0, &a);       // adds a key at 0
  p.set_file(50, &b);      // and one at 50
  p.set_frame_offset(50, 100);
  p.set_speed(50, 2.0f);
  EXPECT_EQ(p.get_track()->get_key_count(), 2);
  // At 150 the key at 50 is in force and time counts from that key: (150 - 50 + 100) * 2 = 400.
  p.get_file(150, &file, &file_time);
  EXPECT_EQ(file, &b);
  EXPECT_EQ(file_time, 400);  // (150 - 50 + 100) * 2
  // At 49 the key at 0 answers its offset 0; before any key the speed is 1, not the static 0.5,
  // and after the last it holds 2.
  EXPECT_EQ(p.get_frame_offset(49), 0);
  EXPECT_EQ(p.get_frame_offset(50), 100);
  EXPECT_EQ(p.get_speed(-10), 1.0f);
  EXPECT_EQ(p.get_speed(1000), 2.0f);
  // The static fields were not touched by the animated setters.
  p.remove_flags(PARAM_ANIMATED);
  EXPECT_EQ(p.get_frame_offset(50), 10);
}

TEST(FileParameter, DurationAndLabelsOfTheFileInForce) {
  TimeBaseC time_base(120, 4, 0);
  FileHandleC movie, empty;
  movie.set_importable(new TestFileC({1, 2}, FAMILY_SCENE_DATA, 1000));
  FileParamC p(nullptr, "f", ClassFamilyIdC(), ClassKeyC(), 0, 0, false);
  EXPECT_EQ(p.get_file_duration(0, &time_base), -1);
  EXPECT_EQ(p.get_file_start(0, &time_base), 0.0f);
  EXPECT_EQ(p.get_file_end(0, &time_base), 0.0f);
  p.set_file(0, &movie);
  p.set_speed(0, 0.5f);
  // Duration is divided by the speed, 1000 at 0.5 giving 2000, while the start and end labels pass
  // through unchanged from the importable.
  EXPECT_EQ(p.get_file_duration(0, &time_base), 2000);
  EXPECT_EQ(p.get_file_start(0, &time_base), 1.5f);
  EXPECT_EQ(p.get_file_end(0, &time_base), 7.25f);
  movie.get_importable()->release();
}

TEST(FileParameter, FileChangedAndUseCounts) {
  NoticeEffectC effect;
  ParamListGroupC group(&effect, "g", 1);
  FileHandleC a, b, c;
  FileParamC p(&group, "f", ClassFamilyIdC(), ClassKeyC(), 8, 0, true);
  p.set_file(0, &a);  // no importable: stored as null
  a.set_importable(new TestFileC());
  p.set_file(0, &a);
  effect.m_rNotices.clear();
  // file_changed notifies only for a file the parameter uses: b sends nothing, a sends one notice
  // at time 0.
  p.file_changed(&b);
  p.file_changed(&a);
  EXPECT_EQ(effect.m_rNotices, (std::vector<NoticeT>{{1, 8, 0}}));
  p.update_files();
  EXPECT_EQ(a.get_reference_count(), 1);

  p.add_flags(PARAM_ANIMATED);
  p.set_file(30, &b);
  p.set_file(60, &c);
  p.set_file(90, &b);
  effect.m_rNotices.clear();
  // b is on two keys but gives one notice, at the time of its first key, 30.
  p.file_changed(&b);
  p.file_changed(&a);  // animated: only keys count
  EXPECT_EQ(effect.m_rNotices, (std::vector<NoticeT>{{1, 8, 30}}));
  p.update_files();
  EXPECT_EQ(a.get_reference_count(), 1);
  // Counts go per key: b at 30 and 90 counts 2, c at 60 counts 1.
  EXPECT_EQ(b.get_reference_count(), 2);
  EXPECT_EQ(c.get_reference_count(), 1);
  a.get_importable()->release();
}

// ---- copies ----------------------------------------------------------------

TEST(ParameterCopies, CloneOwnsATrackAndUndoCopiesShareIt) {
  FloatParamC p(nullptr, "Angle", 0.5f, 3, 1, true, -1, 1, 0.1f);
  animate(p, {0}, {1});
  // The clone copies name, id, limits and keys into a track of its own; between keys 0 and 1 its
  // value at 50 is 0.5.
  EditObjectC* clone = p.clone();
  auto* copy = static_cast<FloatParamC*>(clone);
  EXPECT_NE(copy->get_track(), p.get_track());
  EXPECT_EQ(copy->get_track()->get_key_count(), 2);
  EXPECT_STREQ(copy->get_name(), "Angle");
  EXPECT_EQ(copy->get_id(), 3);
  EXPECT_EQ(copy->get_max(), 1.0f);
  float v = 0;
  copy->get_value(50, &v);
  EXPECT_FLOAT_EQ(v, 0.5f);
  clone->release();

  // An undo copy shares the original's track instead of copying it.
  EditObjectC* undo = p.clone_for_undo();
  EXPECT_EQ(static_cast<FloatParamC*>(undo)->get_track(), p.get_track());
  undo->release();  // leaves the shared track alone
  p.get_value(100, &v);
  EXPECT_FLOAT_EQ(v, 1.0f);
}

}  // namespace
