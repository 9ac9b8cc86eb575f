#pragma once
// 3-D affine matrix stored as four rows of three floats, the last row the
// translation; points are row vectors (p' = p * M), and A * B applies A first.
#include "math/vec.h"

struct Mat4C {
  Vec3C row[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

  constexpr Mat4C() = default;
  constexpr Mat4C(const Vec3C& r0, const Vec3C& r1, const Vec3C& r2, const Vec3C& t) : row{r0, r1, r2, t} {}

  static constexpr Mat4C identity() { return {}; }
  static constexpr Mat4C zero() { return {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; }
  static constexpr Mat4C translation(const Vec3C& t) { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t}; }
  static constexpr Mat4C scale(const Vec3C& s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {0, 0, 0}}; }

  Mat4C operator*(const Mat4C& b) const;
  constexpr Vec3C transform_point(const Vec3C& p) const {
    return row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
  }
  // Direction only: the translation row is ignored.
  constexpr Vec3C transform_vector(const Vec3C& v) const { return row[0] * v.x + row[1] * v.y + row[2] * v.z; }
  // Inverse transform; a singular matrix gives the identity.
  Mat4C inverse() const;
  // Column-major 4x4 array as OpenGL's matrix calls take it.
  void to_gl(float out[16]) const;
  constexpr bool operator==(const Mat4C&) const = default;
};
