#include "math/mat4.h"

Mat4C Mat4C::operator*(const Mat4C& b) const {
  return {b.transform_vector(row[0]), b.transform_vector(row[1]), b.transform_vector(row[2]),
          b.transform_point(row[3])};
}

Mat4C Mat4C::inverse() const {
  // Inverse of the linear part by cofactors (rows are the basis vectors).
  const Vec3C& a = row[0];
  const Vec3C& b = row[1];
  const Vec3C& c = row[2];
  const float det = a.dot(b.cross(c));
  if (det == 0.0f) return {};
  const float inv = 1.0f / det;
  const Vec3C c0 = b.cross(c) * inv;
  const Vec3C c1 = c.cross(a) * inv;
  const Vec3C c2 = a.cross(b) * inv;
  // The inverse's columns are c0, c1, c2; store them as rows of the transpose.
  Mat4C r{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}, {0, 0, 0}};
  r.row[3] = -r.transform_vector(row[3]);
  return r;
}

void Mat4C::to_gl(float out[16]) const {
  for (int i = 0; i < 4; ++i) {
    out[i * 4 + 0] = row[i].x;
    out[i * 4 + 1] = row[i].y;
    out[i * 4 + 2] = row[i].z;
    out[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
  }
}
