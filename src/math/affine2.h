#pragma once
// 2-D affine matrix in the row-vector convention: rows (m00, m01), (m10, m11),
// (tx, ty); p' = (p.x*m00 + p.y*m10 + tx, p.x*m01 + p.y*m11 + ty).
// The product A * B applies A first, then B.
#include "math/vec.h"

struct Affine2C {
  Vec2C row[3] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};

  constexpr Affine2C() = default;
  constexpr Affine2C(const Vec2C& r0, const Vec2C& r1, const Vec2C& t) : row{r0, r1, t} {}

  static constexpr Affine2C identity() { return {}; }
  static constexpr Affine2C translation(const Vec2C& t) { return {{1, 0}, {0, 1}, t}; }
  static constexpr Affine2C scale(const Vec2C& s) { return {{s.x, 0}, {0, s.y}, {0, 0}}; }
  // Counter-clockwise by `radians` (y up).
  static Affine2C rotation(float radians);

  Affine2C operator*(const Affine2C& b) const;
  constexpr Vec2C transform_point(const Vec2C& p) const {
    return {p.x * row[0].x + p.y * row[1].x + row[2].x, p.x * row[0].y + p.y * row[1].y + row[2].y};
  }
  // Direction only: the translation row is ignored.
  constexpr Vec2C transform_vector(const Vec2C& v) const {
    return {v.x * row[0].x + v.y * row[1].x, v.x * row[0].y + v.y * row[1].y};
  }
  constexpr float determinant() const { return row[0].x * row[1].y - row[0].y * row[1].x; }
  // Inverse transform; a singular matrix gives the identity.
  Affine2C inverse() const;
  constexpr bool operator==(const Affine2C&) const = default;
};
