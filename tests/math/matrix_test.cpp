#include <gtest/gtest.h>

#include <numbers>

#include "math/affine2.h"
#include "math/mat4.h"
#include "math/quaternion.h"

namespace {
void expect_near(const Vec2C& a, const Vec2C& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
}
void expect_near(const Vec3C& a, const Vec3C& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}
constexpr float HALF_PI = std::numbers::pi_v<float> / 2;
}  // namespace

TEST(Affine2, RowVectorsAndProductOrder) {
  // p' = (p.x*m00 + p.y*m10 + tx, p.x*m01 + p.y*m11 + ty)
  const Affine2C m{{1, 2}, {3, 4}, {5, 6}};
  EXPECT_EQ(m.transform_point({1, 1}), Vec2C(9, 12));
  EXPECT_EQ(m.transform_vector({1, 1}), Vec2C(4, 6));
  // Scale first, then translate: A * B applies A first.
  const Affine2C st = Affine2C::scale({2, 3}) * Affine2C::translation({10, 20});
  EXPECT_EQ(st.transform_point({1, 1}), Vec2C(12, 23));
  const Affine2C ts = Affine2C::translation({10, 20}) * Affine2C::scale({2, 3});
  EXPECT_EQ(ts.transform_point({1, 1}), Vec2C(22, 63));
  expect_near(Affine2C::rotation(HALF_PI).transform_point({1, 0}), {0, 1});
}

TEST(Affine2, InverseUndoesTheTransform) {
  const Affine2C m = Affine2C::rotation(0.7f) * Affine2C::scale({2, 0.5f}) * Affine2C::translation({3, -4});
  expect_near(m.inverse().transform_point(m.transform_point({1.5f, -2})), {1.5f, -2});
  EXPECT_EQ(Affine2C::scale({0, 1}).inverse(), Affine2C::identity());
}

TEST(Mat4, RowVectorsTranslationLastAndInverse) {
  const Mat4C m = Mat4C::scale({2, 2, 2}) * Mat4C::translation({1, 2, 3});
  EXPECT_EQ(m.transform_point({1, 1, 1}), Vec3C(3, 4, 5));
  EXPECT_EQ(m.transform_vector({1, 1, 1}), Vec3C(2, 2, 2));
  const Mat4C r = QuaternionC::from_axis_angle({0, 0, 1}, 0.9f).to_matrix() * Mat4C::translation({5, 0, 1});
  expect_near(r.inverse().transform_point(r.transform_point({1, 2, 3})), {1, 2, 3});
  float gl[16];
  Mat4C::translation({7, 8, 9}).to_gl(gl);
  EXPECT_EQ(gl[12], 7);
  EXPECT_EQ(gl[13], 8);
  EXPECT_EQ(gl[14], 9);
  EXPECT_EQ(gl[15], 1);
}

TEST(Quaternion, AxisAngleProductAndMatrix) {
  const QuaternionC q = QuaternionC::from_axis_angle({0, 0, 1}, HALF_PI);
  EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
  // A quarter turn about z takes x to y; two quarter turns take x to -x.
  expect_near(q.to_matrix().transform_point({1, 0, 0}), {0, 1, 0});
  expect_near((q * q).to_matrix().transform_point({1, 0, 0}), {-1, 0, 0});
  // The axis is not normalised: a longer axis gives a longer quaternion.
  EXPECT_NEAR(QuaternionC::from_axis_angle({0, 0, 2}, HALF_PI).z, 2 * std::sqrt(0.5f), 1e-6f);
}

TEST(Quaternion, SlerpTakesTheShortArc) {
  const QuaternionC a{};
  const QuaternionC b = QuaternionC::from_axis_angle({0, 1, 0}, HALF_PI);
  const QuaternionC half = QuaternionC::slerp(0.5f, a, b);
  const QuaternionC expected = QuaternionC::from_axis_angle({0, 1, 0}, HALF_PI / 2);
  EXPECT_NEAR(half.y, expected.y, 1e-5f);
  EXPECT_NEAR(half.w, expected.w, 1e-5f);
  // -b is the same rotation; slerp flips it onto the short arc.
  const QuaternionC flipped = QuaternionC::slerp(0.5f, a, -b);
  EXPECT_NEAR(flipped.y, expected.y, 1e-5f);
  // Nearly equal inputs fall back to linear weights.
  EXPECT_EQ(QuaternionC::slerp(0.25f, a, a), a);
}
