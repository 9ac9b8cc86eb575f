/*
 * Checks the curve helpers of math/spline.h against values worked by hand: ease, the Hermite
 * weights and blends, the linear blend, tension-continuity-bias spans and tangents, and end-key
 * tangents. Most tests are tables run under SCOPED_TRACE, so a failure names its case. The blend
 * tests put a sentinel 99 after the last of n components, so any write past n shows up.
 */
#include "math/spline.h"

#include <gtest/gtest.h>

namespace {

TEST(Ease, WorkedValues) {
  struct CaseC {
    float s, a, b, expected;
  };
  const CaseC cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f},       // the turning point
      {0.25f, 0.5f, 0.5f, 0.125f},    // accelerating part: 2 * s^2
      {0.9f, 0.5f, 0.5f, 0.98f},      // decelerating part: 1 - 2 * (1 - s)^2
      {0.5f, 0.25f, 0.25f, 0.5f},     // constant-speed middle: (2s - a) / 1.5
      {0.3f, 0.0f, 0.0f, 0.3f},       // no ease: identity
      {0.7f, 0.0f, 0.0f, 0.7f},
      {0.0f, 0.5f, 0.5f, 0.0f},       // the ends are fixed
      {1.0f, 0.5f, 0.5f, 1.0f},
      {0.25f, 0.75f, 0.75f, 0.125f},  // 0.75 + 0.75 scales down to 0.5 + 0.5
      {0.9f, 0.75f, 0.75f, 0.98f},
      {0.2f, 0.0f, 0.5f, 4.0f / 15},  // ease in only, still at speed: (2/3) * 2s
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "s=" << c.s << " a=" << c.a << " b=" << c.b);
    // A tolerance is used because expected values such as 4/15 and 0.98 have no exact float form.
    EXPECT_NEAR(ease(c.s, c.a, c.b), c.expected, 1e-6f);
  }
}

// The rows fit the cubic Hermite polynomials: at s = 0.25 the start weight is 2s^3 − 3s^2 + 1 =
// 0.84375 and the end weight is its complement, 0.15625. The start tangent is s^3 − 2s^2 + s =
// 0.140625 and the end tangent is s^3 − s^2 = −0.046875.
TEST(HermiteBasis, WorkedValues) {
  struct CaseC {
    float s;
    HermiteBasisC expected;
  };
  const CaseC cases[] = {
      {0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
      {1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
      {0.5f, {0.5f, 0.5f, 0.125f, -0.125f}},
      {0.25f, {0.84375f, 0.15625f, 0.140625f, -0.046875f}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(testing::Message() << "s=" << c.s);
    const HermiteBasisC h = hermite_basis(c.s);
    EXPECT_FLOAT_EQ(h.m_f32Start, c.expected.m_f32Start);
    EXPECT_FLOAT_EQ(h.m_f32End, c.expected.m_f32End);
    EXPECT_FLOAT_EQ(h.m_f32StartTangent, c.expected.m_f32StartTangent);
    EXPECT_FLOAT_EQ(h.m_f32EndTangent, c.expected.m_f32EndTangent);
  }
}

TEST(LinearBlend, StraightBetweenTheEnds) {
  const float p0[] = {1.0f, -2.0f};
  const float p1[] = {3.0f, 2.0f};
  float out[3] = {0.0f, 0.0f, 99.0f};
  // At 0.25 of the way: 1 + 0.25 × 2 = 1.5 and −2 + 0.25 × 4 = −1, while n = 2 must leave out[2]
  // alone.
  linear_blend(p0, p1, 0.25f, 2, out);
  EXPECT_FLOAT_EQ(out[0], 1.5f);
  EXPECT_FLOAT_EQ(out[1], -1.0f);
  EXPECT_EQ(out[2], 99.0f);
}

TEST(HermiteBasis, BlendWeighsEveryComponentAndStopsAtN) {
  const float p0[] = {1.0f, 0.0f};
  const float p1[] = {3.0f, 4.0f};
  const float t0[] = {2.0f, 8.0f};
  const float t1[] = {-2.0f, 8.0f};
  float out[3] = {0.0f, 0.0f, 99.0f};
  // The basis at s = 0.5 weighs p0, p1, t0 and t1 by 0.5, 0.5, 0.125 and −0.125. The second
  // component is therefore 0.5 × 0 + 0.5 × 4 + 0.125 × 8 − 0.125 × 8 = 2.
  hermite_blend(hermite_basis(0.5f), p0, p1, t0, t1, 2, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f + 1.5f + 0.25f + 0.25f);
  EXPECT_FLOAT_EQ(out[1], 2.0f + 1.0f - 1.0f);
  EXPECT_EQ(out[2], 99.0f);
}

// The expected factors fit in = 2(key − prev)/(next − prev) and out = 2(next − key)/(next − prev),
// moved toward 1 by |continuity|. With 0, 10, 40 that gives 0.5 and 1.5, or 0.75 and 1.25 at
// continuity ±0.5. The first-key cycle case has gaps 40 and 130, giving 80/170 and 260/170.
TEST(TcbSpan, SpacingContinuityAndWrap) {
  struct CaseC {
    const char* what;
    int64_t prev, key, next, period;
    float continuity;
    float in, out;
  };
  const CaseC cases[] = {
      {"even spacing", 0, 10, 20, 0, 0.0f, 1.0f, 1.0f},
      {"uneven spacing", 0, 10, 40, 0, 0.0f, 0.5f, 1.5f},
      {"continuity moves toward 1", 0, 10, 40, 0, 0.5f, 0.75f, 1.25f},
      {"only its size counts", 0, 10, 40, 0, -0.5f, 0.75f, 1.25f},
      {"full continuity", 0, 10, 40, 0, 1.0f, 1.0f, 1.0f},
      // Keys 0, 30, 60, 100 cycling: the last key's next is key 1 one period on.
      {"last key of a cycle", 60, 100, 30, 100, 0.0f, 40.0f / 35, 30.0f / 35},
      // The first key's previous (key 2) moves back a period; its next is
      // moved on as well, because it does not lie after the previous one.
      {"first key of a cycle", 60, 0, 30, 100, 0.0f, 40.0f / 85, 130.0f / 85},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    const TcbSpanC span = tcb_span(c.prev, c.key, c.next, c.period, c.continuity);
    EXPECT_FLOAT_EQ(span.m_f32In, c.in);
    EXPECT_FLOAT_EQ(span.m_f32Out, c.out);
  }
}

TEST(TcbTangents, TensionContinuityBias) {
  // Values 0, 10, 30: incoming chord 10, outgoing chord 20; even spacing.
  struct CaseC {
    const char* what;
    float tension, continuity, bias;
    float in, out;
  };
  const CaseC cases[] = {
      {"plain: the mean of both chords", 0.0f, 0.0f, 0.0f, 15.0f, 15.0f},
      {"tension 1: flat", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"tension -1: doubled", -1.0f, 0.0f, 0.0f, 30.0f, 30.0f},
      {"bias 1: the incoming chord only", 0.0f, 0.0f, 1.0f, 10.0f, 10.0f},
      {"bias -1: the outgoing chord only", 0.0f, 0.0f, -1.0f, 20.0f, 20.0f},
      {"continuity 1: a corner", 0.0f, 1.0f, 0.0f, 20.0f, 10.0f},
      {"continuity -1: the chords swap", 0.0f, -1.0f, 0.0f, 10.0f, 20.0f},
  };
  const float prev[] = {0.0f, 0.0f};
  const float key[] = {10.0f, 10.0f};
  const float next[] = {30.0f, 10.0f};
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    // Evenly spaced keys 0, 5, 10 keep the span factors at 1, so only tension, continuity and bias
    // shape the weights.
    const TcbWeightsC w = tcb_weights(tcb_span(0, 5, 10, 0, c.continuity), c.tension, c.continuity, c.bias);
    float in[2] = {-1.0f, -1.0f};
    float out[2] = {-1.0f, -1.0f};
    tcb_tangents(w, prev, key, next, 2, in, out);
    EXPECT_FLOAT_EQ(in[0], c.in);
    EXPECT_FLOAT_EQ(out[0], c.out);
    // Second component: chords 10 and 0.
    EXPECT_FLOAT_EQ(in[1], w.m_f32InFromIn * 10.0f);
    // The outgoing chord is zero in this component, so these results isolate the two weights
    // applied to the incoming chord.
    EXPECT_FLOAT_EQ(out[1], w.m_f32OutFromIn * 10.0f);
  }
}

TEST(TcbTangents, UnevenSpacingScalesEachSide) {
  // Key at 10 between 0 and 40: the short side's tangent shrinks, the long side's grows.
  const TcbWeightsC w = tcb_weights(tcb_span(0, 10, 40, 0, 0.0f), 0.0f, 0.0f, 0.0f);
  const float prev = 0.0f, key = 10.0f, next = 40.0f;
  float in = 0.0f, out = 0.0f;
  tcb_tangents(w, &prev, &key, &next, 1, &in, &out);
  EXPECT_FLOAT_EQ(in, 0.5f * 20.0f);   // 0.5 x mean chord (10 + 30) / 2
  EXPECT_FLOAT_EQ(out, 1.5f * 20.0f);
}

TEST(EndTangents, OneNeighbourAndLoneChord) {
  const float from[] = {0.0f, 2.0f};
  const float to[] = {10.0f, 6.0f};
  const float facing[] = {6.0f, 0.0f};
  float out[2] = {};
  // The expected values fit (1 − t) × (3 × chord − facing) / 2, with t the first argument. In x
  // that is (30 − 6) / 2 = 12, in y (12 − 0) / 2 = 6, and t = 1 zeroes the result.
  end_tangent(0.0f, from, to, facing, 2, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f * (30.0f - 6.0f));
  EXPECT_FLOAT_EQ(out[1], 0.5f * 12.0f);
  end_tangent(1.0f, from, to, facing, 2, out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // A lone chord is scaled by 1 − t: 0.75 × 10 = 7.5 and 0.75 × 4 = 3.
  chord_tangent(0.25f, from, to, 2, out);
  EXPECT_FLOAT_EQ(out[0], 7.5f);
  EXPECT_FLOAT_EQ(out[1], 3.0f);
}

}  // namespace
