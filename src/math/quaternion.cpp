#include "math/quaternion.h"

#include <cmath>

QuaternionC QuaternionC::from_axis_angle(const Vec3C& axis, float radians) {
  const float s = std::sin(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

QuaternionC QuaternionC::operator*(const QuaternionC& r) const {
  return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y - x * r.z + y * r.w + z * r.x,
          w * r.z + x * r.y - y * r.x + z * r.w, w * r.w - x * r.x - y * r.y - z * r.z};
}

float QuaternionC::length() const { return std::sqrt(dot(*this)); }

QuaternionC QuaternionC::normalized() const {
  const float l = length();
  return l > 0.0f ? *this * (1.0f / l) : QuaternionC{};
}

Mat4C QuaternionC::to_matrix() const {
  // Column-vector rotation matrix R; the row-vector form stores its transpose.
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float xw = x * w, yw = y * w, zw = z * w;
  return {{1 - 2 * yy - 2 * zz, 2 * xy + 2 * zw, 2 * xz - 2 * yw},
          {2 * xy - 2 * zw, 1 - 2 * xx - 2 * zz, 2 * yz + 2 * xw},
          {2 * xz + 2 * yw, 2 * yz - 2 * xw, 1 - 2 * xx - 2 * yy},
          {0, 0, 0}};
}

QuaternionC QuaternionC::slerp(float t, const QuaternionC& p, QuaternionC q) {
  float c = p.dot(q);
  if (c < 0.0f) {
    q = -q;
    c = -c;
  }
  float wp = 1.0f - t;
  float wq = t;
  if (1.0f - c > 1e-6f) {
    const float omega = std::acos(c);
    const float s = std::sin(omega);
    wp = std::sin((1.0f - t) * omega) / s;
    wq = std::sin(t * omega) / s;
  }
  return p * wp + q * wq;
}
