/*
 * Spot checks of the small vector, rectangle and colour types: arithmetic and products on known
 * vectors, a rectangle grown point by point, and colour clamping channel by channel.
 */
#include <gtest/gtest.h>

#include "math/color.h"
#include "math/rect.h"
#include "math/vec.h"

TEST(Vec, ArithmeticAndProducts) {
  const Vec3C a{1, 2, 3};
  const Vec3C b{4, 5, 6};
  EXPECT_EQ(a + b, Vec3C(5, 7, 9));
  EXPECT_EQ(b - a, Vec3C(3, 3, 3));
  EXPECT_FLOAT_EQ(a.dot(b), 32.0f);
  EXPECT_EQ(Vec3C(1, 0, 0).cross(Vec3C(0, 1, 0)), Vec3C(0, 0, 1));
  EXPECT_FLOAT_EQ(Vec2C(3, 4).length(), 5.0f);
  EXPECT_EQ(Vec3C().normalized(), Vec3C());
}

TEST(Rect, ExtendAndContain) {
  Rect2C r{{0, 0}, {0, 0}};
  r.extend({-2, 3});
  r.extend({4, -1});
  EXPECT_EQ(r, Rect2C({-2, -1}, {4, 3}));
  EXPECT_FLOAT_EQ(r.width(), 6.0f);
  EXPECT_TRUE(r.contains({4, 3}));
  // The maximum corner counts as inside, but a point 0.01 past it does not.
  EXPECT_FALSE(r.contains({4.01f, 0}));
}

TEST(Color, ClampsEachChannel) {
  EXPECT_EQ(RgbaColorC(-0.5f, 0.25f, 1.5f, 1.0f).clamped(), RgbaColorC(0.0f, 0.25f, 1.0f, 1.0f));
}
