// Rotation-spline pieces of QuaternionC: log / exp, the step log of an
// axis-angle key, squad and its control points, and the turning segment.
#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

QuaternionC rot_z(float angle) { return QuaternionC::from_axis_angle({0, 0, 1}, angle); }

void expect_near(const QuaternionC& a, const QuaternionC& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

// q and -q are the same rotation.
void expect_same_rotation(const QuaternionC& a, const QuaternionC& b) {
  EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, 1e-5f) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                                 << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                                 << ")";
}

TEST(QuaternionLog, ExpWorkedValues) {
  struct CaseC {
    QuaternionC v, expected;
  };
  const CaseC cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 1}},
      {{0, 0, 0, 5}, {0, 0, 0, 1}},  // w is ignored
      {{PI / 2, 0, 0, 0}, {1, 0, 0, 0}},
      {{0, 0, PI / 4, 0}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}},
      {{0.3f, 0.4f, 0, 0}, {0.6f * std::sin(0.5f), 0.8f * std::sin(0.5f), 0, std::cos(0.5f)}},
      // sin(θ) vanishes at θ = π: the vector part is kept as it is.
      {{0, PI, 0, 0}, {0, PI, 0, -1}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
    expect_near(c.v.exp(), c.expected);
  }
}

TEST(QuaternionLog, LogWorkedValuesAndExpUndoesIt) {
  struct CaseC {
    QuaternionC q, expected;
  };
  const CaseC cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0, 0}},
      {rot_z(PI / 2), {0, 0, PI / 4, 0}},
      {QuaternionC::from_axis_angle({1, 0, 0}, 1.0f), {0.5f, 0, 0, 0}},
      {QuaternionC::from_axis_angle({0.6f, 0, 0.8f}, 3.0f), {0.9f, 0, 1.2f, 0}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << ", " << c.q.y << ", " << c.q.z << ", " << c.q.w);
    expect_near(c.q.log(), c.expected);
    expect_near(c.q.log().exp(), c.q);
  }
}

TEST(QuaternionLog, StepLogOfAxisAngleKeys) {
  struct CaseC {
    const char* what;
    float angle;
    int32_t revolutions;
    float half;
  };
  const CaseC cases[] = {
      {"half the angle", 1.0f, 0, 0.5f},
      {"half of π is brought below π/2", PI, 0, -PI / 2},
      {"past π: the other way round", 4.0f, 0, 2.0f - PI},
      {"whole turns: a quarter turn", 0.3f, 2, PI / 2},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    expect_near(QuaternionC::step_log({0.6f, 0, 0.8f}, c.angle, c.revolutions),
                {0.6f * c.half, 0, 0.8f * c.half, 0});
  }
}

TEST(Squad, ControlPointsFromTheStepLogs) {
  // A key turning 1 radian about z in each step.
  const QuaternionC step = QuaternionC::step_log({0, 0, 1}, 1.0f, 0);  // (0, 0, 0.5, 0)
  const QuaternionC value = rot_z(0.7f);
  struct CaseC {
    const char* what;
    float tension;
    float out_angle, in_angle;  // control points = value turned by these
  };
  const CaseC cases[] = {
      // Even motion: both control points lie on the key itself, squad is slerp.
      {"plain", 0.0f, 0.0f, 0.0f},
      // No tangent: out = value·exp(-log_out / 2), in = value·exp(log_in / 2).
      {"tension 1", 1.0f, -0.5f, 0.5f},
      // Doubled tangent: out = value·exp(log_out / 2), in = value·exp(-log_in / 2).
      {"tension -1", -1.0f, 0.5f, -0.5f},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    const TcbWeightsC w = tcb_weights({1.0f, 1.0f}, c.tension, 0.0f, 0.0f);
    QuaternionC in, out;
    QuaternionC::squad_control_points(value, step, step, w, &in, &out);
    expect_near(out, rot_z(0.7f + c.out_angle));
    expect_near(in, rot_z(0.7f + c.in_angle));
  }
}

TEST(Squad, PullsThePathTowardItsControlPoints) {
  struct CaseC {
    float u;
    QuaternionC on_path, a, b, expected;
  };
  const CaseC cases[] = {
      {0.0f, rot_z(0.3f), rot_z(2.0f), rot_z(2.5f), rot_z(0.3f)},  // ends: the path point
      {1.0f, rot_z(0.3f), rot_z(2.0f), rot_z(2.5f), rot_z(0.3f)},
      {0.25f, rot_z(0.3f), rot_z(0.3f), rot_z(0.3f), rot_z(0.3f)},  // control points on the path
      // Q = slerp(0.5, rot 0, rot 1) = rot 0.5; weight 2u(1 - u) = 0.5.
      {0.5f, QuaternionC{}, QuaternionC{}, rot_z(1.0f), rot_z(0.25f)},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "u=" << c.u);
    expect_near(QuaternionC::squad(c.u, c.on_path, c.a, c.b), c.expected);
  }
}

TEST(Squad, SegmentWithAndWithoutWholeTurns) {
  const QuaternionC q0{};
  struct CaseC {
    const char* what;
    float u;
    QuaternionC out0;
    float angle;
    int32_t revolutions;
    float expected_angle;  // about z
  };
  // One turn and 0.5: total 2π + 0.5, m = π / total.
  const float m = PI / (2 * PI + 0.5f);
  const CaseC cases[] = {
      {"no turns, control points on the path", 0.3f, q0, 1.0f, 0, 0.3f},
      // P = rot 0.5, Q = slerp(0.5, rot 0.2, rot 1) = rot 0.6, weight 0.5.
      {"no turns, pulled toward out0", 0.5f, rot_z(0.2f), 1.0f, 0, 0.55f},
      {"turns: start", 0.0f, q0, 0.5f, 1, 0.0f},
      {"turns: half a turn after m", m, q0, 0.5f, 1, PI},
      {"turns: the middle turns evenly", 0.5f, q0, 0.5f, 1, PI + 0.25f},
      {"turns: middle ends half a turn before the total", 1.0f - m, q0, 0.5f, 1, PI + 0.5f},
      {"turns: end at the second key", 1.0f, q0, 0.5f, 1, 0.5f},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    const QuaternionC q1 = rot_z(c.angle);
    const QuaternionC got = QuaternionC::squad_segment(c.u, q0, c.out0, q1, q1, {0, 0, 1}, c.angle, c.revolutions);
    expect_same_rotation(got, rot_z(c.expected_angle));
  }
}

TEST(Squad, SegmentStartsFromTheFirstKey) {
  // The turn is about the second key's axis, applied after q0.
  const QuaternionC q0 = QuaternionC::from_axis_angle({1, 0, 0}, 0.8f);
  const QuaternionC q1 = rot_z(0.4f);
  for (float u : {0.0f, 0.5f}) {
    SCOPED_TRACE(testing::Message() << "u=" << u);
    expect_same_rotation(QuaternionC::squad_segment(u, q0, q0, q0 * q1, q1, {0, 0, 1}, 0.4f, 0),
                         q0 * rot_z(0.4f * u));
  }
}

}  // namespace
