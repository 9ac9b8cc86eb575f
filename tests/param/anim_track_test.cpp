/*
 * Exercises AnimTrackC and its keys through the public track interface, using fill_track and
 * keyframe from the test support. The sections cover value evaluation under before and after range
 * modes, tangent computation from neighbours and from tension, continuity and bias, and editing of
 * the key list with undo hand-over. They then cover file tracks that map track time to a file and
 * file time, the byte layout of saved keys and tracks, loading of truncated or mismatched data,
 * and the difference between a clone and an undo copy. Most expectations come from worked numbers
 * given in the test comments.
 */
#include "param/anim_track.h"

#include <gtest/gtest.h>

#include "support/recording_undo.h"

#include <cmath>
#include <limits>

#include "math/color.h"
#include "math/vec.h"
#include "param/file_index_map.h"
#include "param_test_support.h"

namespace {

// ---- evaluation ------------------------------------------------------------

struct RangeCaseC {
  // Range modes are given as raw numbers; judging by the rows below, 2 loops, 3 cycles, and 1 as
  // well as the unknown values 0 and 9 hold the end key's value.
  int32_t m_i32Before;
  int32_t m_i32After;
  int32_t m_i32Time;
  float m_f32Expected;
};

// Builds a fresh two-key linear float track for each case and evaluates it once; the output is
// seeded with -1, so a call that writes nothing is visible.
float eval_linear(int32_t t0, float v0, int32_t t1, float v1, const RangeCaseC& c) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  track.set_before_mode(c.m_i32Before);
  track.set_after_mode(c.m_i32After);
  fill_track(track, {{t0, KEY_LINEAR, {v0}}, {t1, KEY_LINEAR, {v1}}});
  float out = -1.0f;
  track.evaluate(&out, c.m_i32Time);
  return out;
}

// Wrapped times are folded into the key range before interpolating: looping after at 299 becomes
// 99 and gives 9.9, looping before at -25 becomes 75 and gives 7.5, and at exactly 100 with loop
// after the remainder 0 already lands on the first key.
TEST(TrackEvaluate, LinearKeysAndRangeModes) {
  // Keys (0, 0) and (100, 10).
  const RangeCaseC cases[] = {
      {1, 1, 25, 2.5f},   {1, 1, -5, 0.0f},   {1, 1, 150, 10.0f}, {1, 1, 0, 0.0f},    {1, 1, 100, 10.0f},
      {0, 0, -5, 0.0f},   {9, 9, 150, 10.0f},                                          // other modes hold
      {1, 2, 125, 2.5f},  {1, 2, 200, 0.0f},  {1, 2, 100, 0.0f},  {1, 2, 299, 9.9f},  // loop after
      {2, 1, -25, 7.5f},  {2, 1, -100, 10.0f}, {2, 1, -150, 5.0f},                     // loop before
      {3, 3, -25, 7.5f},  {3, 3, 250, 5.0f},                                           // cycle wraps alike
  };
  for (const RangeCaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.m_i32Before << " after " << c.m_i32After << " t " << c.m_i32Time);
    EXPECT_NEAR(eval_linear(0, 0.0f, 100, 10.0f, c), c.m_f32Expected, 1e-5f);
  }
}

// These rows differ from the previous test only by where the first key sits, so an offset error in
// the remainder would move every wrapped value by the period's shift.
TEST(TrackEvaluate, WrapIsIntegerAndRelativeToTheFirstKey) {
  // Keys (100, 0) and (300, 20): period 200.
  const RangeCaseC cases[] = {
      {1, 2, 350, 5.0f},   // 100 + 250 % 200 = 150
      {2, 1, 50, 15.0f},   // 300 + (-50 % 200) = 250
      {2, 1, -100, 20.0f},  // remainder 0 lands exactly on the last key, which holds
      {2, 2, -100, 0.0f},  // ... and with looping after, wraps on to the first key
      {2, 2, -299, 0.1f},  // 300 + (-399 % 200) = 101
  };
  for (const RangeCaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.m_i32Before << " after " << c.m_i32After << " t " << c.m_i32Time);
    EXPECT_NEAR(eval_linear(100, 0.0f, 300, 20.0f, c), c.m_f32Expected, 1e-5f);
  }
}

// An empty track writes zeros rather than leaving the caller's sevens; one key gives its own value
// at every time, even with both sides looping.
TEST(TrackEvaluate, EmptyAndSingleKeyTracks) {
  AnimTrackC track(KEY_TYPE_VECTOR3);
  float out[3] = {7, 7, 7};
  track.evaluate(out, 10);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  track.set_before_mode(RANGE_LOOP);
  track.set_after_mode(RANGE_LOOP);
  fill_track(track, {{40, KEY_SMOOTH, {1, 2, 3}}});
  for (int32_t t : {-1000, 40, 41, 100000}) {
    Vec3C v;
    track.get_vector3_value(&v, t);
    EXPECT_EQ(v, Vec3C(1, 2, 3)) << t;
  }
}

// With default tension, continuity and bias, two smooth keys get tangents equal to the value
// difference of 10, which makes the Hermite segment the straight line: 25 gives 2.5.
TEST(TrackEvaluate, SmoothKeysReproduceTheLine) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  fill_track(track, {{0, KEY_SMOOTH, {0}}, {100, KEY_SMOOTH, {10}}});
  float tangent = 0;
  keyframe(track, 0)->get_out_tangent(&tangent);
  EXPECT_FLOAT_EQ(tangent, 10.0f);
  keyframe(track, 1)->get_in_tangent(&tangent);
  EXPECT_FLOAT_EQ(tangent, 10.0f);
  for (auto [t, expected] : {std::pair{50, 5.0f}, {25, 2.5f}, {80, 8.0f}}) {
    float v = 0;
    track.get_float_value(&v, t);
    EXPECT_NEAR(v, expected, 1e-5f) << t;
  }
}

// A hold key keeps its value up to but not including the next key's time; at 100 the next key's
// value takes over.
TEST(TrackEvaluate, HoldKeysStep) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  fill_track(track, {{0, KEY_HOLD, {3}}, {100, KEY_SMOOTH, {10}}});
  for (int32_t t : {0, 1, 50, 99}) {
    float v = 0;
    track.get_float_value(&v, t);
    EXPECT_EQ(v, 3.0f) << t;
  }
  float v = 0;
  track.get_float_value(&v, 100);
  EXPECT_EQ(v, 10.0f);
}

// Hold on the end key does not flatten the segment that arrives at it, which stays linear; ease is
// symmetric here, so the midpoint still gives 5.
TEST(TrackEvaluate, LinearIntoHoldIsStraightAndEaseBends) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  fill_track(track, {{0, KEY_LINEAR, {0}}, {100, KEY_HOLD, {10}}});
  float v = 0;
  track.get_float_value(&v, 25);
  EXPECT_NEAR(v, 2.5f, 1e-5f);

  keyframe(track, 0)->set_ease_out(0.5f);
  keyframe(track, 1)->set_ease_in(0.5f);
  track.get_float_value(&v, 25);  // ease(0.25, .5, .5) = 0.125
  EXPECT_NEAR(v, 1.25f, 1e-5f);
  track.get_float_value(&v, 50);
  EXPECT_NEAR(v, 5.0f, 1e-5f);
}

// Int tracks interpolate as floats and then truncate toward zero: 2 to 3 at 99 is 2.99 and gives
// 2, -2 to -3 at 90 is -2.9 and gives -2, and -1 to 1 at 10 is -0.8 and gives 0.
TEST(TrackEvaluate, IntegerValuesTruncateTowardZero) {
  struct CaseC {
    float v0, v1;
    int32_t t;
    int32_t expected;
  };
  const CaseC cases[] = {{2.0f, 3.0f, 99, 2}, {-2.0f, -3.0f, 90, -2}, {0.0f, 1.0f, 50, 0}, {-1.0f, 1.0f, 10, 0}};
  for (const CaseC& c : cases) {
    AnimTrackC track(KEY_TYPE_INT);
    fill_track(track, {{0, KEY_LINEAR, {c.v0}}, {100, KEY_LINEAR, {c.v1}}});
    int32_t v = 99;
    track.get_int_value(&v, c.t);
    EXPECT_EQ(v, c.expected) << c.v0 << " to " << c.v1 << " at " << c.t;
  }
}

// Values outside the int32 range clamp to its limits, and NaN gives the lowest value rather than
// zero.
TEST(TrackEvaluate, TruncationSaturatesAndMapsNanToTheLowestInt) {
  EXPECT_EQ(truncate_to_int32(2.99f), 2);
  EXPECT_EQ(truncate_to_int32(-2.9f), -2);
  EXPECT_EQ(truncate_to_int32(1e20f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(truncate_to_int32(-1e20f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncate_to_int32(std::nanf("")), std::numeric_limits<int32_t>::min());
}

// Each of the four colour components interpolates on its own to its midpoint.
TEST(TrackEvaluate, ColourTrackFillsFourComponents) {
  AnimTrackC track(KEY_TYPE_COLOR);
  fill_track(track, {{0, KEY_LINEAR, {0, 1, 0.5f, 1}}, {10, KEY_LINEAR, {1, 0, 0.5f, 0}}});
  RgbaColorC c;
  track.get_color_value(&c, 5);
  EXPECT_EQ(c, RgbaColorC(0.5f, 0.5f, 0.5f, 0.5f));
}

// Two keys at one time leave a zero period; time 10 before them gives the first key and time 90
// after them gives the last, with loop and cycle modes set.
TEST(TrackEvaluate, KeysSharingOneTimeNeverDivideByZero) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  track.set_before_mode(RANGE_LOOP);
  track.set_after_mode(RANGE_CYCLE);
  fill_track(track, {{50, KEY_SMOOTH, {1}}, {50, KEY_SMOOTH, {2}}});
  float v = 0;
  track.evaluate(&v, 10);
  EXPECT_EQ(v, 1.0f);
  track.evaluate(&v, 90);
  EXPECT_EQ(v, 2.0f);
}

// ---- tangents --------------------------------------------------------------

struct TangentsC {
  // The in and out tangent of one single-component key.
  float in, out;
};

// Collects each key's tangents in key order through the keyframe helper, so the track must hold
// keyframes.
std::vector<TangentsC> tangents_of(const AnimTrackC& track) {
  std::vector<TangentsC> result;
  for (int i = 0; i < track.get_key_count(); ++i) {
    TangentsC t{};
    keyframe(track, i)->get_in_tangent(&t.in);
    keyframe(track, i)->get_out_tangent(&t.out);
    result.push_back(t);
  }
  return result;
}

void expect_tangents(const AnimTrackC& track, const std::vector<TangentsC>& expected) {
  const std::vector<TangentsC> actual = tangents_of(track);
  // ASSERT stops this helper when the counts differ, so the loop never indexes past either vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].in, expected[i].in, 1e-5f) << "in of key " << i;
    EXPECT_NEAR(actual[i].out, expected[i].out, 1e-5f) << "out of key " << i;
  }
}

TEST(TrackTangents, EndKeysHoldOrCycle) {
  // Keys at 0, 20, 60, 100 with values 0, 8, 4, 2, all smooth.
  // Inner keys: key 1 sees neighbours at 0 and 60 (half 30): r1 = 2/3,
  // r2 = 4/3, so in = 0.5 * 2/3 * (8 - 4) = 4/3 and out = 0.5 * 4/3 * 4 = 8/3;
  // key 2 is evenly spaced: in = out = 0.5 * (-4 - 2) = -3.
  AnimTrackC held(KEY_TYPE_FLOAT);
  fill_track(held, {{0, KEY_SMOOTH, {0}}, {20, KEY_SMOOTH, {8}}, {60, KEY_SMOOTH, {4}}, {100, KEY_SMOOTH, {2}}});
  // Ends without cycling: out0 = 0.5 * (3 * 8 - 4/3) = 34/3,
  // in3 = 0.5 * (3 * (2 - 4) - (-3)) = -1.5; in0 and out3 are never written.
  expect_tangents(held, {{0, 34.0f / 3}, {4.0f / 3, 8.0f / 3}, {-3, -3}, {-1.5f, 0}});

  // Cycling: key 0 takes key 2 (at 60 - 100 = -40) and key 1 (at 20, moved
  // to 120 by the wrap rule) as neighbours: half 80, r1 = 0.5, r2 = 1.5,
  // din = 0 - 4, dout = 8 - 0: in0 = 0.25 * 4 = 1, out0 = 0.75 * 4 = 3.
  // Key 3 takes key 2 (at 60) and key 1 (at 120): half 30, r1 = 4/3,
  // r2 = 2/3, din = -2, dout = 6: in3 = 2/3 * 4 = 8/3, out3 = 1/3 * 4 = 4/3.
  AnimTrackC cycled(KEY_TYPE_FLOAT);
  cycled.set_before_mode(RANGE_CYCLE);
  cycled.set_after_mode(RANGE_CYCLE);
  fill_track(cycled, {{0, KEY_SMOOTH, {0}}, {20, KEY_SMOOTH, {8}}, {60, KEY_SMOOTH, {4}}, {100, KEY_SMOOTH, {2}}});
  // The inner keys match the held track; cycling changes only the two end keys.
  expect_tangents(cycled, {{1, 3}, {4.0f / 3, 8.0f / 3}, {-3, -3}, {8.0f / 3, 4.0f / 3}});
}

TEST(TrackTangents, CyclingFirstKeyOfTwoIsItsOwnNeighbour) {
  // Smooth (0, 0) and linear (100, 10), cycling before: key 0 is taken as
  // its own left neighbour one period back (at -100) and key 1 on the right:
  // half 100, r1 = r2 = 1, din = 0, dout = 10, so both tangents are 5. The
  // linear key then gets in1 = 0.5 * (3 * 10 - 5) = 12.5.
  AnimTrackC track(KEY_TYPE_FLOAT);
  track.set_before_mode(RANGE_CYCLE);
  fill_track(track, {{0, KEY_SMOOTH, {0}}, {100, KEY_LINEAR, {10}}});
  expect_tangents(track, {{5, 5}, {12.5f, 0}});
}

// Only the middle key's parameters change, and its neighbours stay at values 0 and 30, so din is
// 10 and dout is 20 in every row; tension 0.5 halves both tangents.
TEST(TrackTangents, TensionContinuityBiasAndSpacing) {
  struct CaseC {
    const char* what;
    int32_t t1;
    float tension, continuity, bias;
    TangentsC expected;
  };
  // Keys at 0 and 100 with values 0 and 30 around key 1 with value 10.
  const CaseC cases[] = {
      {"plain", 50, 0, 0, 0, {15, 15}},            // 0.5 * (10 + 20)
      {"tension", 50, 0.5f, 0, 0, {7.5f, 7.5f}},   // 0.25 * (10 + 20)
      {"continuity and bias", 50, 0, 0.5f, 0.5f, {11.25f, 13.75f}},
      // in = 0.5*0.5*1.5*10 + 0.5*1.5*0.5*20, out = 0.5*1.5*1.5*10 + 0.5*0.5*0.5*20
      {"uneven spacing", 20, 0, 0, 0, {6, 24}},    // half 50: r1 = 0.4, r2 = 1.6
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    AnimTrackC track(KEY_TYPE_FLOAT);
    fill_track(track, {{0, KEY_SMOOTH, {0}}, {c.t1, KEY_SMOOTH, {10}}, {100, KEY_SMOOTH, {30}}});
    KeyframeC* middle = keyframe(track, 1);
    middle->set_tension(c.tension);
    middle->set_continuity(c.continuity);
    middle->set_bias(c.bias);
    // Tangents are recomputed after the parameter changes, so the expectations see the new
    // tension, continuity and bias.
    track.update_tangents();
    EXPECT_NEAR(tangents_of(track)[1].in, c.expected.in, 1e-5f);
    EXPECT_NEAR(tangents_of(track)[1].out, c.expected.out, 1e-5f);
  }
}

TEST(TrackTangents, NonSmoothNeighboursOfSmoothKeys) {
  // Linear, smooth, linear at 0, 100, 200 with values 0, 10, 40: the smooth
  // key gets 0.5 * (10 + 30) = 20 both ways; its neighbours then get
  // out0 = 0.5 * (3 * 10 - 20) = 5 and in2 = 0.5 * (3 * 30 - 20) = 35.
  AnimTrackC track(KEY_TYPE_FLOAT);
  fill_track(track, {{0, KEY_LINEAR, {0}}, {100, KEY_SMOOTH, {10}}, {200, KEY_LINEAR, {40}}});
  expect_tangents(track, {{0, 5}, {20, 20}, {35, 0}});
  // Hermite on the first segment at its middle: 0.5*0 + 0.5*10 + 0.125*5 - 0.125*20.
  float v = 0;
  track.evaluate(&v, 50);
  EXPECT_NEAR(v, 3.125f, 1e-5f);
}

// With a single key update_tangents keeps a tangent seeded by hand, and on a file track it runs
// without changing the key list.
TEST(TrackTangents, FileTracksAndSingleKeysAreLeftAlone) {
  AnimTrackC single(KEY_TYPE_FLOAT);
  fill_track(single, {{0, KEY_SMOOTH, {5}}});
  const float seeded = 42;
  keyframe(single, 0)->set_out_tangent(&seeded);
  single.update_tangents();
  expect_tangents(single, {{0, 42}});

  AnimTrackC files(KEY_TYPE_FILE);
  files.add_key(0);
  files.add_key(10);
  files.update_tangents();
  EXPECT_EQ(files.get_key_count(), 2);
}

// ---- key list --------------------------------------------------------------

TEST(TrackKeys, AddKeyTakesTheCurrentValueAndTheTypesFlags) {
  struct CaseC {
    int32_t key_type;
    int32_t flags;
  };
  for (const CaseC& c : {CaseC{KEY_TYPE_INT, KEY_HOLD}, CaseC{KEY_TYPE_FLOAT, KEY_SMOOTH},
                         CaseC{KEY_TYPE_VECTOR2, KEY_SMOOTH}, CaseC{KEY_TYPE_COLOR, KEY_SMOOTH}}) {
    AnimTrackC track(c.key_type);
    // Two values are given even to one-component types; the second is only checked where a second
    // component exists.
    fill_track(track, {{0, KEY_LINEAR, {0, 4}}, {100, KEY_LINEAR, {10, 8}}});
    TimeKeyC* added = track.add_key(50);
    ASSERT_EQ(track.get_key_count(), 3);
    EXPECT_EQ(track.get_key(1), added);
    EXPECT_EQ(added->get_key_flags(), c.flags) << c.key_type;
    float v[4] = {};
    keyframe(track, 1)->get_values(v);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    if (c.key_type != KEY_TYPE_INT && c.key_type != KEY_TYPE_FLOAT) {
      EXPECT_FLOAT_EQ(v[1], 6.0f);
    }
  }
}

// An empty track reports 0 as both first and last time; once keys exist, first and last follow the
// time order, not the insertion order.
TEST(TrackKeys, ListOperationsAndUndoHandOver) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  EXPECT_EQ(track.get_first_time(), 0);
  EXPECT_EQ(track.get_last_time(), 0);
  RecordingUndoC undo;
  track.set_undo_quiet(&undo);
  TimeKeyC* late = track.add_key(300);
  TimeKeyC* early = track.add_key(-20);
  TimeKeyC* mid = track.add_key(100);
  // The undo recorder sees new keys in the order they were added, while the list itself stays
  // sorted by time.
  EXPECT_EQ(undo.m_rCreated, (std::vector<EditObjectC*>{late, early, mid}));
  EXPECT_EQ(track.get_first_time(), -20);
  EXPECT_EQ(track.get_last_time(), 300);
  EXPECT_EQ(track.get_key(0), early);
  // Indexes outside the list give null rather than failing; find_key matches an exact time only.
  EXPECT_EQ(track.get_key(-1), nullptr);
  EXPECT_EQ(track.get_key(3), nullptr);
  EXPECT_EQ(track.find_key(100), mid);
  EXPECT_EQ(track.find_key(101), nullptr);

  track.delete_key(1);
  // An index past the end is ignored, so only the middle key is reported as removed.
  track.delete_key(7);
  EXPECT_EQ(track.get_key_count(), 2);
  EXPECT_EQ(undo.m_rRemoved, (std::vector<EditObjectC*>{mid}));
  // The recorder is declared after the track and so is destroyed first; detaching it here leaves
  // the track holding no pointer to it.
  track.set_undo_quiet(nullptr);
}

// find_key_in_force gives -1 on an empty track and otherwise the last key at or before t, clamped
// to key 0 before the first key, and it ignores the after mode: 35 stays on key 2.
TEST(TrackKeys, KeyInForceDoesNotWrap) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  EXPECT_EQ(track.find_key_in_force(5), -1);
  track.set_after_mode(RANGE_LOOP);
  fill_track(track, {{0, KEY_LINEAR, {0}}, {10, KEY_LINEAR, {0}}, {20, KEY_LINEAR, {0}}});
  const std::pair<int32_t, int> cases[] = {{-5, 0}, {0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {35, 2}};
  for (auto [t, index] : cases) EXPECT_EQ(track.find_key_in_force(t), index) << t;
}

// ---- file tracks -----------------------------------------------------------

TEST(FileTrack, FileTimeFromTheKeyInForce) {
  FileHandleC a, b;
  AnimTrackC track(KEY_TYPE_FILE);
  FileHandleC* file = &a;
  int32_t file_time = 5;
  track.get_file_value(&file, &file_time, 10);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(file_time, 0);

  auto* first = dynamic_cast<FileKeyC*>(track.add_key(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_key_flags(), KEY_FILE);
  first->set_file(&a);
  auto* second = dynamic_cast<FileKeyC*>(track.add_key(50));
  ASSERT_NE(second, nullptr);
  // A new file key copies its file from the key in force at its time.
  EXPECT_EQ(second->get_file(), &a);  // taken from the key in force
  second->set_file(&b);
  second->set_frame_offset(100);
  second->set_speed(2.0f);

  struct CaseC {
    int32_t t;
    FileHandleC* file;
    int32_t file_time;
  };
  const CaseC cases[] = {
      {150, &b, 400},  // (150 - 50 + 100) * 2
      {50, &b, 200},
      {49, &a, 49},
      {-10, &a, -10},  // before the first key: that key, time unwrapped
  };
  for (const CaseC& c : cases) {
    track.get_file_value(&file, &file_time, c.t);
    EXPECT_EQ(file, c.file) << c.t;
    EXPECT_EQ(file_time, c.file_time) << c.t;
  }

  // With looping after, the period is 50, so 120 becomes 20, which falls under the first key with
  // no offset or speed change.
  track.set_after_mode(RANGE_LOOP);  // 120 wraps to 20
  track.get_file_value(&file, &file_time, 120);
  EXPECT_EQ(file, &a);
  EXPECT_EQ(file_time, 20);
  track.get_file_value(nullptr, nullptr, 120);  // outputs are optional
}

// On an empty track a new file key starts with no file and speed 1. A key added before an existing
// one copies that key's file and speed, its frame offset restarts at 0, and it takes index 0.
TEST(FileTrack, AddedKeysCopyFileAndSpeedButNotOffset) {
  FileHandleC a;
  AnimTrackC track(KEY_TYPE_FILE);
  auto* empty_case = dynamic_cast<FileKeyC*>(track.add_key(10));
  EXPECT_EQ(empty_case->get_file(), nullptr);
  EXPECT_EQ(empty_case->get_speed(), 1.0f);
  empty_case->set_file(&a);
  empty_case->set_speed(0.25f);
  empty_case->set_frame_offset(9);
  auto* before = dynamic_cast<FileKeyC*>(track.add_key(0));
  EXPECT_EQ(before->get_file(), &a);
  EXPECT_EQ(before->get_speed(), 0.25f);
  EXPECT_EQ(before->get_frame_offset(), 0);
  EXPECT_EQ(track.get_key(0), before);
}

// ---- keys on disk ----------------------------------------------------------

TEST(KeyPayload, SizesAndFlagMask) {
  KeyframeC key(3);
  key.set_time(-7);
  key.set_key_flags(0x05);
  const float v[3] = {1, 2, 3};
  key.set_values(v);
  key.set_ease_in(0.5f);
  key.set_bias(-0.25f);
  MemoryChunkWriterC writer;
  writer.begin_chunk(0x2000, 1);
  ASSERT_EQ(key.save(&writer), STATUS_OK);
  writer.end_chunk();
  const auto expected = ByteBuilderC()
                            .header(0x2000, 1, 12 + 27 + 4 * 3)
                            .u8(2).u8(3).f32(1).f32(2).f32(3)
                            .u32(static_cast<uint32_t>(-7)).u8(0x04)
                            .f32(0.5f).f32(0).f32(0).f32(0).f32(-0.25f);
  EXPECT_EQ(writer.get_data(), expected.bytes());

  KeyframeC loaded(3);
  ChunkSourceC source(ByteBuilderC().u8(2).u8(3).f32(1).f32(2).f32(3).u32(static_cast<uint32_t>(-7)).u8(0x05)
                          .f32(0.5f).f32(0).f32(0).f32(0).f32(-0.25f));
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_time(), -7);
  EXPECT_EQ(loaded.get_key_flags(), 0x05);  // only saving drops bit 0
  EXPECT_EQ(loaded.get_bias(), -0.25f);
  float back[3] = {};
  loaded.get_values(back);
  EXPECT_EQ(back[2], 3.0f);

  FileKeyC file_key;
  // The file key's payload is format, time, flags, frame offset, speed and a file index; with no
  // file set the index field holds all ones.
  file_key.set_key_flags(0x11);
  file_key.set_time(50);
  file_key.set_frame_offset(100);
  file_key.set_speed(2.0f);
  MemoryChunkWriterC file_writer;
  ASSERT_EQ(file_key.save(&file_writer), STATUS_OK);
  EXPECT_EQ(file_writer.get_data(),
            ByteBuilderC().u8(2).u32(50).u8(0x10).u32(100).f32(2.0f).u32(0xffffffffu).bytes());
}

// When the stored count exceeds the key's own, the extra values are still consumed, so the fields
// after them stay aligned; the third of the five trailing floats lands in tension.
TEST(KeyPayload, ForeignComponentCountsAndFormats) {
  // Six stored values into a one-component key: the rest is read and dropped.
  KeyframeC narrow(1);
  ChunkSourceC wide(ByteBuilderC().u8(1).u8(6).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9).u32(33).u8(4)
                        .f32(0).f32(0).f32(0.5f).f32(0).f32(0));
  ASSERT_EQ(wide.load(narrow), STATUS_OK);
  float v[4] = {};
  narrow.get_values(v);
  EXPECT_EQ(v[0], 4.0f);
  EXPECT_EQ(narrow.get_time(), 33);
  EXPECT_EQ(narrow.get_tension(), 0.5f);

  // An unknown format reads nothing more.
  KeyframeC untouched(1);
  untouched.set_time(12);
  // A format byte of 3 ends the read at once, so the time already set stays 12.
  ChunkSourceC later(ByteBuilderC().u8(3).u8(1).f32(4).u32(99));
  ASSERT_EQ(later.load(untouched), STATUS_OK);
  EXPECT_EQ(untouched.get_time(), 12);
  FileKeyC file_key;
  // A file key stored with format 1 leaves the time at its default 0 and registers no file patch.
  ChunkSourceC old(ByteBuilderC().u8(1).u32(99).u8(0).u32(0).f32(1).u32(3));
  ASSERT_EQ(old.load(file_key), STATUS_OK);
  EXPECT_EQ(file_key.get_time(), 0);
  EXPECT_EQ(old.reader().get_file_patch_count(), 0);
}

// Formats 0, 1 and 2 read the same way; only a larger one stops the read.
TEST(KeyPayload, FormatByte) {
  struct Case {
    uint8_t format;
    int32_t time;
    float value;
  };
  // Formats 0 to 2 load time 99 and value 4; formats 3 and 255 leave the preset 12 and 7 in place.
  const Case cases[] = {{0, 99, 4}, {1, 99, 4}, {2, 99, 4}, {3, 12, 7}, {255, 12, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    KeyframeC key(1);
    key.set_time(12);
    const float seven = 7;
    key.set_values(&seven);
    ChunkSourceC source(ByteBuilderC().u8(c.format).u8(1).f32(4).u32(99).u8(0)
                            .f32(0).f32(0).f32(0).f32(0).f32(0));
    ASSERT_EQ(source.load(key), STATUS_OK);
    EXPECT_EQ(key.get_time(), c.time);
    float v = 0;
    key.get_values(&v);
    EXPECT_EQ(v, c.value);
  }
}

// ---- tracks on disk --------------------------------------------------------

TEST(TrackPersistence, FloatTrackRoundTripsByteForByte) {
  AnimTrackC track(KEY_TYPE_VECTOR3);
  track.set_before_mode(RANGE_CYCLE);
  track.set_after_mode(RANGE_LOOP);
  fill_track(track, {{0, KEY_SMOOTH | KEY_EDITOR_MARK, {1, 2, 3}}, {64, KEY_LINEAR, {4, 5, 6}},
                     {512, KEY_HOLD, {-1, -2, -3}}});
  keyframe(track, 1)->set_continuity(0.25f);
  const auto first = saved_bytes(track);

  AnimTrackC loaded(KEY_TYPE_FLOAT);  // the stored head wins
  ChunkSourceC source(first);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_key_type(), KEY_TYPE_VECTOR3);
  EXPECT_EQ(loaded.get_component_count(), 3);
  EXPECT_EQ(loaded.get_before_mode(), RANGE_CYCLE);
  EXPECT_EQ(loaded.get_key_count(), 3);
  EXPECT_EQ(loaded.get_key(0)->get_key_flags(), KEY_SMOOTH);
  EXPECT_EQ(saved_bytes(loaded), first);
  // Tangents are recomputed on load, so the curves agree.
  for (int32_t t : {-100, 10, 300, 700}) {
    Vec3C a, b;
    track.get_vector3_value(&a, t);
    loaded.get_vector3_value(&b, t);
    EXPECT_EQ(a, b) << t;
  }
}

// Through the index map a file in the list is written as its list index and a file outside it as
// all ones. Loading records a patch for each listed index in key order, 1 and then 0, and resolve
// fills them from handles ordered by index. The unlisted key stays null.
TEST(TrackPersistence, FileKeysWriteIndicesAndLoadAsPatches) {
  ImportListC list;
  FileHandleC* zero = list.add_folder("folder", nullptr);
  FileHandleC* one = list.add_importable(new TestFileC(), nullptr);
  FileHandleC stray;
  AnimTrackC track(KEY_TYPE_FILE);
  dynamic_cast<FileKeyC*>(track.add_key(0))->set_file(one);
  dynamic_cast<FileKeyC*>(track.add_key(30))->set_file(&stray);  // not in the list
  dynamic_cast<FileKeyC*>(track.add_key(60))->set_file(zero);

  ImportListIndexMapC map(&list);
  FileIndexWriterC<MemoryChunkWriterC> writer;
  writer.set_file_index_map(&map);
  const auto bytes = saved_bytes(track, &writer);
  // A head chunk comes first, followed by one chunk per key in time order.
  const auto expected = ByteBuilderC()
                            .chunk(0x1000, 1, ByteBuilderC().u8(0).u8(6).u8(1).u8(1))
                            .chunk(0x3000, 1, ByteBuilderC().u8(2).u32(0).u8(0x10).u32(0).f32(1).u32(1))
                            .chunk(0x3000, 1, ByteBuilderC().u8(2).u32(30).u8(0x10).u32(0).f32(1).u32(0xffffffffu))
                            .chunk(0x3000, 1, ByteBuilderC().u8(2).u32(60).u8(0x10).u32(0).f32(1).u32(0));
  EXPECT_EQ(bytes, expected.bytes());
  // Without a map every file is written as none.
  const auto unmapped = saved_bytes(track);
  // The index field has a fixed width, so leaving out the map changes values but not size.
  EXPECT_EQ(unmapped.size(), bytes.size());

  AnimTrackC loaded(KEY_TYPE_FILE);
  ChunkSourceC source(bytes);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  ASSERT_EQ(source.reader().get_file_patch_count(), 2);
  EXPECT_EQ(source.reader().get_file_patch_index(0), 1);
  EXPECT_EQ(source.reader().get_file_patch_index(1), 0);
  source.resolve({zero, one});
  FileHandleC* file = nullptr;
  loaded.get_file_value(&file, nullptr, 0);
  EXPECT_EQ(file, one);
  loaded.get_file_value(&file, nullptr, 30);
  EXPECT_EQ(file, nullptr);
  loaded.get_file_value(&file, nullptr, 60);
  EXPECT_EQ(file, zero);
}

// A component count of 200 in the head is clamped to KEY_MAX_COMPONENTS, and guard[4] staying 9
// shows evaluation writes no further.
TEST(TrackPersistence, HostileInputGivesAStatusAndNoCrash) {
  // A head claiming 200 components: evaluation still writes at most four.
  AnimTrackC wide(KEY_TYPE_FLOAT);
  ChunkSourceC head(ByteBuilderC()
                        .chunk(0x1000, 1, ByteBuilderC().u8(200).u8(9).u8(2).u8(2))
                        .chunk(0x2000, 1, ByteBuilderC().u8(2).u8(1).f32(3).u32(0).u8(4).f32(0).f32(0).f32(0)
                                              .f32(0).f32(0)));
  EXPECT_EQ(head.load(wide), STATUS_OK);
  EXPECT_EQ(wide.get_component_count(), KEY_MAX_COMPONENTS);
  float guard[6] = {9, 9, 9, 9, 9, 9};
  wide.evaluate(guard, 5);
  EXPECT_EQ(guard[4], 9.0f);

  // Keys of the other kind are skipped.
  AnimTrackC floats(KEY_TYPE_FLOAT);
  // A file-key chunk inside a float track is skipped whole and registers no file patch.
  ChunkSourceC file_key(ByteBuilderC().chunk(0x3000, 1, ByteBuilderC().u8(2).u32(0).u8(0x10).u32(0).f32(1).u32(4)));
  EXPECT_EQ(file_key.load(floats), STATUS_OK);
  EXPECT_EQ(floats.get_key_count(), 0);
  EXPECT_EQ(file_key.reader().get_file_patch_count(), 0);

  // A key cut short at the end of the data: read error, nothing appended,
  // no patch left pointing into a dropped key.
  AnimTrackC cut(KEY_TYPE_FLOAT);
  // A key that ends before all its fields are read gives STATUS_READ_ERROR and is not appended;
  // for file keys no patch is left behind either.
  ChunkSourceC short_key(ByteBuilderC().chunk(0x2000, 1, ByteBuilderC().u8(2).u8(1).f32(3).u32(10)));
  EXPECT_EQ(short_key.load(cut), STATUS_READ_ERROR);
  EXPECT_EQ(cut.get_key_count(), 0);
  AnimTrackC cut_files(KEY_TYPE_FILE);
  ChunkSourceC short_file(ByteBuilderC().chunk(0x3000, 1, ByteBuilderC().u8(2).u32(0).u8(0x10).u32(0).f32(1)));
  EXPECT_EQ(short_file.load(cut_files), STATUS_READ_ERROR);
  EXPECT_EQ(cut_files.get_key_count(), 0);
  EXPECT_EQ(short_file.reader().get_file_patch_count(), 0);

  // A chunk size past its parent.
  AnimTrackC sized(KEY_TYPE_FLOAT);
  // A chunk claiming 400 bytes with far fewer present is rejected before any key is read.
  ChunkSourceC oversized(ByteBuilderC().header(0x2000, 1, 400).u8(2));
  EXPECT_EQ(oversized.load(sized), STATUS_READ_ERROR);
  EXPECT_EQ(sized.get_key_count(), 0);
}

// ---- copies ----------------------------------------------------------------

TEST(TrackCopies, CloneOwnsNewKeysAndUndoCopySharesThem) {
  AnimTrackC track(KEY_TYPE_FLOAT);
  fill_track(track, {{0, KEY_LINEAR, {1}}, {10, KEY_LINEAR, {2}}});
  EditObjectC* copy = track.clone();
  auto* clone = static_cast<AnimTrackC*>(copy);
  ASSERT_EQ(clone->get_key_count(), 2);
  EXPECT_NE(clone->get_key(0), track.get_key(0));
  float v = 0;
  clone->evaluate(&v, 5);
  EXPECT_FLOAT_EQ(v, 1.5f);
  copy->release();

  EditObjectC* undo = track.clone_for_undo();
  EXPECT_TRUE(undo->is_undo_copy());
  EXPECT_EQ(static_cast<AnimTrackC*>(undo)->get_key(1), track.get_key(1));
  undo->release();  // must not release the shared keys
  track.evaluate(&v, 5);
  EXPECT_FLOAT_EQ(v, 1.5f);
}

}  // namespace
