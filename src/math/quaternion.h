#pragma once
// Rotation quaternion (x, y, z, w); identity (0, 0, 0, 1).
#include "math/mat4.h"
#include "math/vec.h"

struct QuaternionC {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr QuaternionC() = default;
  constexpr QuaternionC(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

  // (axis * sin(angle/2), cos(angle/2)); the axis is used as given, not normalised.
  static QuaternionC from_axis_angle(const Vec3C& axis, float radians);

  // Hamilton product.
  QuaternionC operator*(const QuaternionC& r) const;
  constexpr QuaternionC operator+(const QuaternionC& r) const { return {x + r.x, y + r.y, z + r.z, w + r.w}; }
  constexpr QuaternionC operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr QuaternionC operator-() const { return {-x, -y, -z, -w}; }
  constexpr QuaternionC conjugate() const { return {-x, -y, -z, w}; }
  constexpr float dot(const QuaternionC& r) const { return x * r.x + y * r.y + z * r.z + w * r.w; }
  float length() const;
  // Unit quaternion; a zero quaternion gives the identity.
  QuaternionC normalized() const;
  // Rotation part as a matrix in the row-vector convention (p' = p * M).
  Mat4C to_matrix() const;
  // Spherical interpolation along the shorter arc; the result is not normalised.
  static QuaternionC slerp(float t, const QuaternionC& p, QuaternionC q);
  constexpr bool operator==(const QuaternionC&) const = default;
};
