#include "asx/asx_rot_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

struct RotKeyDefC {
  int32_t m_i32Time;
  Vec3C m_vAxis;
  float m_f32Angle;
};

void fill(AsxRotTrackC& track, std::initializer_list<RotKeyDefC> keys, bool import = true) {
  for (const RotKeyDefC& def : keys) {
    AsxRotKeyC* key = track.add_key();
    key->set_time(def.m_i32Time);
    key->set_axis(def.m_vAxis);
    key->set_angle(def.m_f32Angle);
  }
  track.sort_keys();
  track.prepare(import);
}

// Same rotation: q and -q are one orientation.
void expect_rotation(const QuaternionC& got, const QuaternionC& expected, float tolerance = 1e-5f) {
  const float sign = got.dot(expected) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(got.x * sign, expected.x, tolerance);
  EXPECT_NEAR(got.y * sign, expected.y, tolerance);
  EXPECT_NEAR(got.z * sign, expected.z, tolerance);
  EXPECT_NEAR(got.w * sign, expected.w, tolerance);
}

TEST(AsxRotTrack, EmptyIsIdentityAndOneKeyItsValue) {
  AsxRotTrackC track;
  EXPECT_EQ(track.evaluate(0), QuaternionC());
  EXPECT_EQ(track.evaluate(-500), QuaternionC());
  fill(track, {{40, {1, 0, 0}, PI / 2}});
  expect_rotation(track.evaluate(-10), QuaternionC::from_axis_angle({1, 0, 0}, PI / 2));
  expect_rotation(track.evaluate(1000), QuaternionC::from_axis_angle({1, 0, 0}, PI / 2));
}

TEST(AsxRotTrack, PreparationOfAngles) {
  struct CaseC {
    bool import;
    Vec3C axis;
    float angle;
    Vec3C prepared_axis;
    float prepared_angle;
    int32_t revolutions;
  };
  const float two_pi = 2 * PI;
  const CaseC cases[] = {
      {false, {0, 0, 1}, -1.0f, {0, 0, -1}, 1.0f, 0},            // negative angle: flip the axis
      {true, {0, 0, 1}, 7.0f, {0, 0, 1}, 7.0f - two_pi, 1},      // whole turns split off on import
      {true, {0, 1, 0}, 20.0f, {0, 1, 0}, 20.0f - 3 * two_pi, 3},
      {true, {0, 0, 1}, -7.0f, {0, 0, -1}, 7.0f - two_pi, 1},    // flipped first, then split
      {false, {0, 0, 1}, 7.0f, {0, 0, 1}, 7.0f, 0},              // a stored key keeps its angle
      {true, {1, 0, 0}, 1.0f, {1, 0, 0}, 1.0f, 0},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "import=" << c.import << " angle=" << c.angle);
    AsxRotTrackC track;
    fill(track, {{0, c.axis, c.angle}, {100, c.axis, c.angle}}, c.import);
    const AsxRotKeyC* second = track.get_key(1);
    EXPECT_EQ(second->get_axis(), c.prepared_axis);
    EXPECT_NEAR(second->get_angle(), c.prepared_angle, 1e-5f);
    EXPECT_EQ(second->get_revolutions(), c.revolutions);
    expect_rotation(second->get_value(), QuaternionC::from_axis_angle(c.prepared_axis, c.prepared_angle));
    // The first key never has its turns split off.
    EXPECT_EQ(track.get_key(0)->get_revolutions(), 0);
    EXPECT_EQ(track.get_key(0)->get_axis(), c.prepared_axis);
  }
}

// Two keys about one axis: the squad turns at an even speed, eased or not
// only through u; identity plus a quarter turn about z.
TEST(AsxRotTrack, TwoKeysAboutOneAxisTurnEvenly) {
  struct CaseC {
    int32_t interp;
    int32_t time;
    float angle;
  };
  const CaseC cases[] = {
      {INTERP_TCB, 25, PI / 8}, {INTERP_TCB, 50, PI / 4}, {INTERP_TCB, 75, 3 * PI / 8},
      {INTERP_LINEAR, 25, PI / 8}, {INTERP_LINEAR, 50, PI / 4}, {INTERP_TCB, 100, PI / 2},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "interp=" << c.interp << " t=" << c.time);
    AsxRotTrackC track;
    track.set_interp(c.interp);
    fill(track, {{0, {0, 0, 1}, 0.0f}, {100, {0, 0, 1}, PI / 2}});
    expect_rotation(track.evaluate(c.time), QuaternionC::from_axis_angle({0, 0, 1}, c.angle));
  }
}

// A key of more than one turn: half a turn from the start, then constant
// speed through the turns, landing on the key; in the middle the
// orientation is the start turned by the total angle times u.
TEST(AsxRotTrack, WholeTurnsAreTravelled) {
  AsxRotTrackC track;
  fill(track, {{0, {0, 0, 1}, 0.0f}, {1000, {0, 0, 1}, 7.0f}});
  ASSERT_EQ(track.get_key(1)->get_revolutions(), 1);
  for (int32_t t : {460, 500, 540}) {
    SCOPED_TRACE(t);
    expect_rotation(track.evaluate(t), QuaternionC::from_axis_angle({0, 0, 1}, 7.0f * t / 1000.0f), 1e-4f);
  }
  expect_rotation(track.evaluate(1000), QuaternionC::from_axis_angle({0, 0, 1}, 7.0f));
  // Near the ends the squad blends into the keys.
  expect_rotation(track.evaluate(1), QuaternionC(), 2e-2f);
  expect_rotation(track.evaluate(999), QuaternionC::from_axis_angle({0, 0, 1}, 7.0f), 2e-2f);
}

// Key values are each key's own axis-angle; a smooth segment turns from its
// first key by the second key's angle, where a linear one goes to the
// second key's own orientation.
TEST(AsxRotTrack, SegmentTurnsFromItsFirstKey) {
  const QuaternionC q0 = QuaternionC::from_axis_angle({1, 0, 0}, PI / 2);
  const QuaternionC q1 = QuaternionC::from_axis_angle({0, 0, 1}, PI / 2);
  AsxRotTrackC smooth;
  fill(smooth, {{0, {1, 0, 0}, PI / 2}, {1000, {0, 0, 1}, PI / 2}});
  expect_rotation(smooth.get_key(1)->get_value(), q1);
  expect_rotation(smooth.evaluate(999), q0 * q1, 5e-3f);
  AsxRotTrackC linear;
  linear.set_interp(INTERP_LINEAR);
  fill(linear, {{0, {1, 0, 0}, PI / 2}, {1000, {0, 0, 1}, PI / 2}});
  expect_rotation(linear.evaluate(999), q1, 5e-3f);
}

TEST(AsxRotTrack, ExtendRepeatWraps) {
  AsxRotTrackC track;
  track.set_extend_after(EXTEND_REPEAT);
  track.set_extend_before(EXTEND_REPEAT_SMOOTH);
  fill(track, {{0, {0, 0, 1}, 0.0f}, {100, {0, 0, 1}, PI / 2}});
  expect_rotation(track.evaluate(125), track.evaluate(25));
  expect_rotation(track.evaluate(-75), track.evaluate(25));
}

// Control points at the ends: a missing neighbour copies the other side;
// with tension 0 and one axis the end keys' control points are the keys.
TEST(AsxRotTrack, EndControlPoints) {
  AsxRotTrackC track;
  fill(track, {{0, {0, 0, 1}, 0.0f}, {100, {0, 0, 1}, PI / 2}});
  for (int i = 0; i < 2; ++i) {
    expect_rotation(track.get_key(i)->get_in_tangent(), track.get_key(i)->get_value());
    expect_rotation(track.get_key(i)->get_out_tangent(), track.get_key(i)->get_value());
  }
}

// Repeat-smooth with neighbours all at one time leaves no span; the
// control points stay finite.
TEST(AsxRotTrack, CyclingNeighboursAtOneTimeStayFinite) {
  AsxRotTrackC track;
  track.set_extend_before(EXTEND_REPEAT_SMOOTH);
  fill(track, {{0, {0, 0, 1}, 0.0f}, {100, {0, 0, 1}, 1.0f}, {100, {0, 1, 0}, 1.0f}});
  const QuaternionC v = track.evaluate(50);
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w));
}

}  // namespace
