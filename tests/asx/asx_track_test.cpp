#include "asx/asx_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "asx/asx_rot_track.h"

namespace {

struct FloatKeyDefC {
  int32_t m_i32Time;
  float m_f32Value;
  float m_f32Tension = 0.0f;
  float m_f32Continuity = 0.0f;
  float m_f32Bias = 0.0f;
};

void fill(AsxFloatTrackC& track, std::initializer_list<FloatKeyDefC> keys) {
  for (const FloatKeyDefC& def : keys) {
    AsxFloatKeyC* key = track.add_key();
    key->set_time(def.m_i32Time);
    key->set_value(def.m_f32Value);
    key->set_tension(def.m_f32Tension);
    key->set_continuity(def.m_f32Continuity);
    key->set_bias(def.m_f32Bias);
  }
  track.sort_keys();
  track.prepare();
}

// Keys at both ends of the tick range: every span between key times is
// worked out in 64 bits, so values stay near the keys' at any time (no wrapped span), for
// value tracks (objects, cameras) and rotation tracks alike, whatever the
// interpolation and extend modes.
TEST(AsxTracks, KeysAtBothEndsOfTheTickRange) {
  constexpr int32_t LOW = std::numeric_limits<int32_t>::min();
  constexpr int32_t HIGH = std::numeric_limits<int32_t>::max();
  const int32_t times[] = {LOW, LOW + 1, -1, 0, 1, HIGH - 1, HIGH};
  struct CaseC {
    int32_t m_i32Interp;
    int32_t m_i32Extend;
    bool m_bMiddleKey;
  };
  const CaseC cases[] = {{INTERP_LINEAR, EXTEND_HOLD, false},
                         {INTERP_TCB, EXTEND_HOLD, false},
                         {INTERP_TCB, EXTEND_REPEAT, true},
                         {INTERP_LINEAR, EXTEND_REPEAT_SMOOTH, true}};
  for (const CaseC& c : cases) {
    AsxFloatTrackC floats;
    AsxVectorTrackC vectors;
    AsxRotTrackC rotations;
    const auto key_times = c.m_bMiddleKey ? std::vector<int32_t>{LOW, 0, HIGH} : std::vector<int32_t>{LOW, HIGH};
    for (size_t i = 0; i < key_times.size(); ++i) {
      const float v = static_cast<float>(i);
      AsxFloatKeyC* f = floats.add_key();
      f->set_time(key_times[i]);
      f->set_value(v);
      AsxVectorKeyC* w = vectors.add_key();
      w->set_time(key_times[i]);
      w->set_value({v, -v, 2 * v});
      AsxRotKeyC* r = rotations.add_key();
      r->set_time(key_times[i]);
      r->set_axis({0, 0, 1});
      r->set_angle(0.5f);
    }
    floats.set_interp(c.m_i32Interp);
    vectors.set_interp(c.m_i32Interp);
    floats.set_extend_before(c.m_i32Extend);
    floats.set_extend_after(c.m_i32Extend);
    vectors.set_extend_before(c.m_i32Extend);
    vectors.set_extend_after(c.m_i32Extend);
    rotations.set_extend_before(c.m_i32Extend);
    rotations.set_extend_after(c.m_i32Extend);
    floats.prepare();
    vectors.prepare();
    rotations.prepare(true);
    const float top = static_cast<float>(key_times.size() - 1);
    for (int32_t t : times) {
      const float f = floats.evaluate(t);
      EXPECT_TRUE(f >= -1.0f && f <= top + 1.0f) << "float at " << t << ": " << f;
      const Vec3C v = vectors.evaluate(t);
      EXPECT_TRUE(v.x >= -1.0f && v.x <= top + 1.0f) << "vector at " << t << ": " << v.x;
      const QuaternionC q = rotations.evaluate(t);
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << t;
    }
  }
}

TEST(AsxValueTrack, EmptyAndSingleKey) {
  AsxVectorTrackC vectors;
  EXPECT_EQ(vectors.evaluate(50), Vec3C(0, 0, 0));
  AsxFloatTrackC floats;
  EXPECT_EQ(floats.evaluate(-3), 0.0f);
  EXPECT_EQ(floats.get_first_time(), 0);
  fill(floats, {{100, 4.0f}});
  for (int32_t t : {-1000, 100, 5000}) EXPECT_EQ(floats.evaluate(t), 4.0f);
  EXPECT_EQ(floats.get_interp(), INTERP_TCB);
  EXPECT_EQ(floats.get_extend_before(), EXTEND_HOLD);
  EXPECT_EQ(floats.get_extend_after(), EXTEND_HOLD);
}

// Keys at 0 and 4800: outside the range a track holds its end or wraps back.
TEST(AsxValueTrack, ExtendModes) {
  struct CaseC {
    int32_t before, after, time;
    float expected;  // the value at the time the case names
  };
  // Linear 0 → 48 over 0..4800: value = t / 100.
  const CaseC cases[] = {
      {EXTEND_HOLD, EXTEND_REPEAT, 6000, 12.0f},           // 1200 after the end = value at 1200
      {EXTEND_HOLD, EXTEND_HOLD, 6000, 48.0f},             // the last key's value
      {EXTEND_HOLD, EXTEND_REPEAT_SMOOTH, 4800 * 3 + 600, 6.0f},
      {EXTEND_HOLD, EXTEND_REPEAT, 4800, 0.0f},            // the end wraps to the start
      {EXTEND_REPEAT, EXTEND_HOLD, -1200, 36.0f},          // before the start: from the end backwards
      {EXTEND_REPEAT, EXTEND_HOLD, -4800, 48.0f},          // a whole period back lands on the last key
      {EXTEND_HOLD, EXTEND_HOLD, -1200, 0.0f},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "before=" << c.before << " after=" << c.after << " t=" << c.time);
    AsxFloatTrackC track;
    track.set_interp(INTERP_LINEAR);
    track.set_extend_before(c.before);
    track.set_extend_after(c.after);
    fill(track, {{0, 0.0f}, {4800, 48.0f}});
    EXPECT_NEAR(track.evaluate(c.time), c.expected, 1e-4f);
  }
}

// Both ends at one time leave no range to wrap into: the track holds.
TEST(AsxValueTrack, RepeatOverZeroLengthRangeHolds) {
  AsxFloatTrackC track;
  track.set_extend_before(EXTEND_REPEAT);
  track.set_extend_after(EXTEND_REPEAT_SMOOTH);
  fill(track, {{300, 1.0f}, {300, 2.0f}});
  EXPECT_EQ(track.evaluate(0), 1.0f);
  EXPECT_EQ(track.evaluate(300), 2.0f);
  EXPECT_EQ(track.evaluate(900), 2.0f);
}

// Two keys of tension 0: the tangents are the chord, so the Hermite curve
// runs along the straight line; ease changes only the speed.
TEST(AsxValueTrack, TwoKeyTcbIsTheStraightLineWithEase) {
  struct CaseC {
    float ease_out0, ease_in1;
    int32_t time;
    Vec3C expected;
  };
  const CaseC cases[] = {
      {0.0f, 0.0f, 25, {0.5f, 1.25f, -0.25f}},
      {0.0f, 0.0f, 50, {1.0f, 1.5f, -0.5f}},
      {0.5f, 0.5f, 25, {0.25f, 1.125f, -0.125f}},  // u' = 2u² = 0.125
      {0.5f, 0.5f, 10, {0.04f, 1.02f, -0.02f}},    // u' = 0.02
      {0.5f, 0.5f, 90, {1.96f, 1.98f, -0.98f}},    // u' = 1 - 2(1-u)² = 0.98
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "ease " << c.ease_out0 << "/" << c.ease_in1 << " t=" << c.time);
    AsxVectorTrackC track;
    AsxVectorKeyC* a = track.add_key();
    a->set_value({0, 1, 0});
    a->set_ease_out(c.ease_out0);
    AsxVectorKeyC* b = track.add_key();
    b->set_time(100);
    b->set_value({2, 2, -1});
    b->set_ease_in(c.ease_in1);
    track.prepare();
    EXPECT_EQ(a->get_out_tangent(), Vec3C(2, 1, -1));
    EXPECT_EQ(b->get_in_tangent(), Vec3C(2, 1, -1));
    const Vec3C v = track.evaluate(c.time);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
  }
}

TEST(AsxValueTrack, TwoKeyTensionScalesTheChord) {
  AsxFloatTrackC track;
  fill(track, {{0, 1.0f, 0.5f}, {10, 5.0f, 0.25f}});
  EXPECT_FLOAT_EQ(track.get_key(0)->get_out_tangent(), 2.0f);
  EXPECT_FLOAT_EQ(track.get_key(1)->get_in_tangent(), 3.0f);
}

// Keys at 0, 10, 30 with values 0, 1, 0: the inner key's spans are 2/3 and
// 4/3 of the way; the ends take (1 - T)/2 · (3·chord - the inner tangent).
TEST(AsxValueTrack, ThreeKeyTangentsAndValues) {
  struct CaseC {
    float tension, continuity, bias;
    float in1, out1, out0, in2;
  };
  const CaseC cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f, -1.5f},
      // din = 0.5 + 2/3 - 1/3, dout = 0.5 + 4/3 - 2/3; in = din·(0.0625 - 0.5625).
      {0.5f, 0.5f, -0.5f, -5.0f / 12.0f, 0.0f, 1.5f + 5.0f / 24.0f, -1.5f},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.tension << " C=" << c.continuity << " B=" << c.bias);
    AsxFloatTrackC track;
    fill(track, {{0, 0.0f}, {10, 1.0f, c.tension, c.continuity, c.bias}, {30, 0.0f}});
    EXPECT_NEAR(track.get_key(1)->get_in_tangent(), c.in1, 1e-6f);
    EXPECT_NEAR(track.get_key(1)->get_out_tangent(), c.out1, 1e-6f);
    EXPECT_NEAR(track.get_key(0)->get_out_tangent(), c.out0, 1e-6f);
    EXPECT_NEAR(track.get_key(2)->get_in_tangent(), c.in2, 1e-6f);
  }
  AsxFloatTrackC plain;
  fill(plain, {{0, 0.0f}, {10, 1.0f}, {30, 0.0f}});
  // u = 0.5: h = (0.5, 0.5, 0.125, -0.125).
  EXPECT_FLOAT_EQ(plain.evaluate(5), 0.5f + 0.125f * 1.5f);
  EXPECT_FLOAT_EQ(plain.evaluate(20), 0.5f + -0.125f * -1.5f);
  EXPECT_EQ(plain.evaluate(10), 1.0f);
}

// Repeat-smooth ends take a neighbour across the wrap: the first key's
// previous key is the one before the last (the last stands for the first),
// its time moved back one range, and the next key's time forward one range.
TEST(AsxValueTrack, RepeatSmoothEndTangentsWrap) {
  AsxFloatTrackC track;
  track.set_extend_before(EXTEND_REPEAT_SMOOTH);
  track.set_extend_after(EXTEND_REPEAT_SMOOTH);
  fill(track, {{0, 0.0f}, {10, 1.0f}, {20, 3.0f}, {30, 0.0f}});
  // First key: prev = key 2 at 20 - 30 = -10, next = key 1 at 10 + 30 = 40.
  // din = 2·10/50, dout = 2·40/50; chords -3 and 1.
  EXPECT_NEAR(track.get_key(0)->get_in_tangent(), 0.4f * 0.5f * (-3.0f + 1.0f), 1e-6f);
  EXPECT_NEAR(track.get_key(0)->get_out_tangent(), 1.6f * 0.5f * (-3.0f + 1.0f), 1e-6f);
  // Last key: prev = key 2 at 20, next = key 1 at 10 + 30 = 40; chords -3, 1.
  EXPECT_NEAR(track.get_key(3)->get_in_tangent(), 1.0f * 0.5f * (-3.0f + 1.0f), 1e-6f);
  EXPECT_NEAR(track.get_key(3)->get_out_tangent(), 1.0f * 0.5f * (-3.0f + 1.0f), 1e-6f);
}

TEST(AsxValueTrack, OtherInterpolationCodesHaveNoTangents) {
  AsxFloatTrackC track;
  fill(track, {{0, 0.0f}, {10, 1.0f}, {30, 0.0f}});
  ASSERT_NE(track.get_key(0)->get_out_tangent(), 0.0f);
  track.set_interp(0);
  track.prepare();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(track.get_key(i)->get_in_tangent(), 0.0f);
    EXPECT_EQ(track.get_key(i)->get_out_tangent(), 0.0f);
  }
  EXPECT_FLOAT_EQ(track.evaluate(5), 0.5f);  // Hermite with flat tangents
}

// Equal times: the segment search takes the first key strictly after t, and
// neighbours at one time leave finite tangents.
TEST(AsxValueTrack, KeysAtEqualTimes) {
  AsxFloatTrackC track;
  fill(track, {{0, 0.0f}, {10, 1.0f}, {10, 5.0f}, {10, 7.0f}, {20, 3.0f}});
  for (int i = 0; i < track.get_key_count(); ++i) {
    EXPECT_TRUE(std::isfinite(track.get_key(i)->get_in_tangent())) << i;
    EXPECT_TRUE(std::isfinite(track.get_key(i)->get_out_tangent())) << i;
  }
  EXPECT_EQ(track.evaluate(10), 7.0f);  // the segment ending at 20 starts at the last key at 10
  EXPECT_TRUE(std::isfinite(track.evaluate(15)));
  EXPECT_TRUE(std::isfinite(track.evaluate(5)));
}

TEST(AsxValueTrack, KeyListOperations) {
  AsxFloatTrackC track;
  fill(track, {{30, 3.0f}, {10, 1.0f}, {20, 2.0f}});
  EXPECT_EQ(track.get_key(0)->get_time(), 10);  // sorted
  EXPECT_EQ(track.get_key(3), nullptr);
  EXPECT_EQ(track.get_key(-1), nullptr);
  track.remove_key(7);
  track.remove_key(0);
  EXPECT_EQ(track.get_key_count(), 2);
  EXPECT_EQ(track.get_first_time(), 20);
  EXPECT_EQ(track.get_last_time(), 30);
}

}  // namespace
