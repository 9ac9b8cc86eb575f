// The blur's frame geometry, worked by hand for a 640 x 480 window at one
// pixel per layout unit.
#include "blur_plan.h"

#include <gtest/gtest.h>

namespace {

// Builds a plan input for the 640 × 480 window with pixels per unit {1, 1}. Tests that need
// another scale change m_rPixelsPerUnit afterwards.
BlurPlanInputC input(float size, int32_t direction, Vec2C a, Vec2C b) {
  return {size, direction, 640, 480, a, b, {1, 1}};
}

TEST(BlurPlan, TextureIsTheWindowRoundedUpToPowersOfTwo) {
  const BlurPlanC plan = plan_blur(input(1, BLUR_HORIZONTAL, {10, 10}, {20, 20}));
  // 640 and 480 rounded up to powers of two give 1024 and 512, and blur_pow2 keeps 0 as 0 and 1 as
  // 1.
  EXPECT_EQ(plan.m_ui32TextureWidth, 1024u);
  EXPECT_EQ(plan.m_ui32TextureHeight, 512u);
  EXPECT_EQ(blur_pow2(0), 0u);
  EXPECT_EQ(blur_pow2(1), 1u);
  EXPECT_EQ(blur_pow2(513), 1024u);
}

struct AreaCaseC {
  const char* m_sName;
  Vec2C m_rA, m_rB;
  bool m_bDraws;
  int32_t m_i32X, m_i32Y, m_i32W, m_i32H, m_i32CopyW, m_i32CopyH;
};

TEST(BlurPlan, AreaIsFlooredCeiledAndClippedToTheWindow) {
  // The expected copy sizes are the area rounded up to a power of two, then cut at the window's
  // far edge. So 100 × 80 copies 128 × 128, but 40 × 30 at (600, 450) copies only 40 × 30, the
  // pixels left before the edge.
  const AreaCaseC cases[] = {
      {"inside, corners in any order", {120.5f, 90.2f}, {20.7f, 10.9f}, true, 20, 10, 100, 80, 128, 128},
      {"over the lower left corner", {-30, -20}, {50, 40}, true, 0, 0, 50, 40, 64, 64},
      {"over the upper right corner", {600, 450}, {700, 520}, true, 600, 450, 40, 30, 40, 30},
      {"whole window and more", {-10, -10}, {700, 500}, true, 0, 0, 640, 480, 640, 480},
      {"right of the window", {640, 10}, {700, 20}, false, 0, 0, 0, 0, 0, 0},
      {"below the window", {10, -50}, {20, -5}, false, 0, 0, 0, 0, 0, 0},
  };
  for (const AreaCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    const BlurPlanC plan = plan_blur(input(2, BLUR_HORIZONTAL, c.m_rA, c.m_rB));
    ASSERT_EQ(plan.m_bDraws, c.m_bDraws);
    // Areas wholly outside the window only have to report that they draw nothing; their other
    // expected fields are zero and go unchecked.
    if (!c.m_bDraws) continue;
    EXPECT_EQ(plan.m_i32X, c.m_i32X);
    EXPECT_EQ(plan.m_i32Y, c.m_i32Y);
    EXPECT_EQ(plan.m_i32Width, c.m_i32W);
    EXPECT_EQ(plan.m_i32Height, c.m_i32H);
    EXPECT_EQ(plan.m_i32CopyWidth, c.m_i32CopyW);
    EXPECT_EQ(plan.m_i32CopyHeight, c.m_i32CopyH);
    // S1 and T1 are the area's share of the power-of-two texture, for example 100 / 1024.
    EXPECT_FLOAT_EQ(plan.m_f32S1, static_cast<float>(c.m_i32W) / 1024.0f);
    EXPECT_FLOAT_EQ(plan.m_f32T1, static_cast<float>(c.m_i32H) / 512.0f);
  }
}

struct PassCaseC {
  const char* m_sName;
  float m_f32Size;
  int32_t m_i32Direction;
  int32_t m_i32Passes;
  uint8_t m_ui8FirstWeight, m_ui8OtherWeight;
  float m_f32FirstX, m_f32FirstY, m_f32LastX, m_f32LastY;
};

TEST(BlurPlan, PassesSpreadTheCopyWithWeightsSummingTo255) {
  // Each later pass gets 255 / n rounded down and the first takes the remainder, so 4 passes give
  // 66 first and 63 for each of the rest. One-direction offsets run from −(size − 1)/2 in steps of
  // (size − 1)/n. Size 20 is capped at 15 passes, running from −9.5 by 19/15 to 8.2333.
  const PassCaseC cases[] = {
      // Size 1: two passes (the minimum), both at offset 0.
      {"size 1 horizontal", 1.0f, BLUR_HORIZONTAL, 2, 128, 127, 0, 0, 0, 0},
      // Size 5: five passes from -2 in steps of 4/5.
      {"size 5 horizontal", 5.0f, BLUR_HORIZONTAL, 5, 51, 51, -2.0f, 0, 1.2f, 0},
      {"size 5 vertical", 5.0f, BLUR_VERTICAL, 5, 51, 51, 0, -2.0f, 0, 1.2f},
      // Size 3.2 rounds up to 4 passes: 255 / 4 = 63, the first takes the rest.
      {"size 3.2 horizontal", 3.2f, BLUR_HORIZONTAL, 4, 66, 63, -1.1f, 0, 0.55f, 0},
      // Both: size squared passes, at most 15, on the fixed offset table times size / 4.
      {"size 2 both", 2.0f, BLUR_BOTH, 4, 66, 63, -0.1285f, 0.271f, -0.317f, 0.394f},
      {"size 20 horizontal", 20.0f, BLUR_HORIZONTAL, 15, 17, 17, -9.5f, 0, 8.233333f, 0},
      {"size 4 both", 4.0f, BLUR_BOTH, 15, 17, 17, -0.257f, 0.542f, 0.613f, -0.837f},
  };
  for (const PassCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    const BlurPlanC plan = plan_blur(input(c.m_f32Size, c.m_i32Direction, {10, 10}, {50, 50}));
    ASSERT_EQ(plan.m_i32PassCount, c.m_i32Passes);
    int sum = 0;
    for (int i = 0; i < plan.m_i32PassCount; ++i) sum += plan.m_rPass[i].m_ui8Weight;
    EXPECT_EQ(sum, 255);
    EXPECT_EQ(plan.m_rPass[0].m_ui8Weight, c.m_ui8FirstWeight);
    // Pass 1 exists in every case, since each case has at least two passes.
    EXPECT_EQ(plan.m_rPass[1].m_ui8Weight, c.m_ui8OtherWeight);
    const BlurPassC& first = plan.m_rPass[0];
    const BlurPassC& last = plan.m_rPass[plan.m_i32PassCount - 1];
    EXPECT_NEAR(first.m_f32OffsetX, c.m_f32FirstX, 1e-5f);
    EXPECT_NEAR(first.m_f32OffsetY, c.m_f32FirstY, 1e-5f);
    EXPECT_NEAR(last.m_f32OffsetX, c.m_f32LastX, 1e-5f);
    EXPECT_NEAR(last.m_f32OffsetY, c.m_f32LastY, 1e-5f);
  }
}

TEST(BlurPlan, PassOffsetsScaleWithPixelsPerUnit) {
  BlurPlanInputC in = input(5, BLUR_HORIZONTAL, {10, 10}, {50, 50});
  in.m_rPixelsPerUnit = {2, 3};
  const BlurPlanC plan = plan_blur(in);
  // Horizontal size 5 starts at −2 units, doubled by the 2 pixels per unit on x.
  EXPECT_FLOAT_EQ(plan.m_rPass[0].m_f32OffsetX, -4.0f);
  in.m_i32Direction = BLUR_BOTH;
  const BlurPlanC both = plan_blur(in);
  // With both directions the offset is the table entry times size / 4, times that axis's own
  // scale.
  EXPECT_FLOAT_EQ(both.m_rPass[0].m_f32OffsetX, 2.0f * -0.257f * 5.0f * 0.25f);
  EXPECT_FLOAT_EQ(both.m_rPass[0].m_f32OffsetY, 3.0f * 0.542f * 5.0f * 0.25f);
}

}  // namespace
