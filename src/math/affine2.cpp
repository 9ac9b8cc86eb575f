/*
 * Composes and inverts row-vector affine matrices.
 */
#include "math/affine2.h"

#include <cmath>

Affine2C Affine2C::rotation(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return {{c, s}, {-s, c}, {0, 0}};
}

Affine2C Affine2C::operator*(const Affine2C& b) const {
  Affine2C r;
  // The rows of A are mapped by B, the linear rows as directions and the translation as a point,
  // so A's translation also passes through B.
  r.row[0] = b.transform_vector(row[0]);
  r.row[1] = b.transform_vector(row[1]);
  r.row[2] = b.transform_point(row[2]);
  return r;
}

Affine2C Affine2C::inverse() const {
  const float det = determinant();
  if (det == 0.0f) return {};
  const float inv = 1.0f / det;
  Affine2C r;
  r.row[0] = {row[1].y * inv, -row[0].y * inv};
  r.row[1] = {-row[1].x * inv, row[0].x * inv};
  // The new translation is the old one negated and run through the inverted linear part.
  r.row[2] = -r.transform_vector(row[2]);
  return r;
}
