/*
 * Quaternion algebra and squad interpolation between rotation keys. exp and log convert between
 * unit quaternions and scaled axes. squad_control_points builds a key's inner points from its
 * logarithms. squad_segment spins between two keys about an axis, spreading whole revolutions over
 * the segment.
 */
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
  // q and -q are the same rotation, so flipping q on a negative dot product takes the shorter way
  // round.
  if (c < 0.0f) {
    q = -q;
    c = -c;
  }
  float wp = 1.0f - t;
  float wq = t;
  // For nearly equal inputs sin(omega) nears zero, so the linear weights 1 - t and t are kept.
  if (1.0f - c > 1e-6f) {
    const float omega = std::acos(c);
    const float s = std::sin(omega);
    wp = std::sin((1.0f - t) * omega) / s;
    wq = std::sin(t * omega) / s;
  }
  return p * wp + q * wq;
}

namespace {
constexpr float PI = 3.14159265358979323846f;
constexpr float TWO_PI = 2.0f * PI;
}  // namespace

QuaternionC QuaternionC::exp() const {
  const float theta = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  if (std::fabs(s) < 1e-6f) return {x, y, z, c};
  const float k = s / theta;
  return {x * k, y * k, z * k, c};
}

QuaternionC QuaternionC::log() const {
  // w is clamped because rounding can push it just past ±1, where acos is undefined.
  const float theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, w)));
  const float s = std::sin(theta);
  if (s < 1e-6f) return {x, y, z, 0.0f};
  const float k = theta / s;
  return {x * k, y * k, z * k, 0.0f};
}

// With whole revolutions the half angle is fixed at pi/2. Otherwise it is brought below pi/2: for
// example, angle 3.5 gives 1.75, which becomes about -1.39.
QuaternionC QuaternionC::step_log(const Vec3C& axis, float angle, int32_t revolutions) {
  float half = PI / 2.0f;
  if (revolutions == 0) {
    half = angle / 2.0f;
    if (half >= PI / 2.0f) half -= PI;
  }
  return {axis.x * half, axis.y * half, axis.z * half, 0.0f};
}

void QuaternionC::squad_control_points(const QuaternionC& value, const QuaternionC& log_in,
                                       const QuaternionC& log_out, const TcbWeightsC& w, QuaternionC* in,
                                       QuaternionC* out) {
  const QuaternionC a = (log_out * (w.m_f32OutFromOut - 1.0f) + log_in * w.m_f32OutFromIn) * 0.5f;
  const QuaternionC b = (log_out * -w.m_f32InFromOut + log_in * (1.0f - w.m_f32InFromIn)) * 0.5f;
  *out = value * a.exp();
  *in = value * b.exp();
}

QuaternionC QuaternionC::squad(float u, const QuaternionC& on_path, const QuaternionC& a, const QuaternionC& b) {
  // The outer weight 2u(1-u) is 0 at both ends, so the curve starts and ends on on_path.
  return slerp(2.0f * u * (1.0f - u), on_path, slerp(u, a, b));
}

QuaternionC QuaternionC::squad_segment(float u, const QuaternionC& q0, const QuaternionC& out0,
                                       const QuaternionC& in1, const QuaternionC& q1, const Vec3C& axis, float angle,
                                       int32_t revolutions) {
  // This is the whole spin in radians: one revolution plus 0.5 gives about 6.78.
  const float total = TWO_PI * static_cast<float>(revolutions) + angle;
  if (revolutions == 0) return squad(u, q0 * from_axis_angle(axis, total * u), out0, in1);
  // m is the share spent on each end's half turn, for example pi / 6.78 ≈ 0.46.
  const float m = PI / total;
  if (u < m) {
    const QuaternionC half_turn = q0 * from_axis_angle(axis, PI);
    const float s = u / m;
    return squad(s, slerp(s, q0, half_turn), out0, half_turn);
  }
  // The middle runs at a steady rate from angle pi to total - pi, wrapped into one turn.
  if (u <= 1.0f - m) {
    const float s = (u - m) / (1.0f - 2.0f * m);
    return q0 * from_axis_angle(axis, std::fmod(PI + (total - TWO_PI) * s, TWO_PI));
  }
  // The last m eases from the angle reached at 1 - m into q1.
  QuaternionC entry = q0 * from_axis_angle(axis, (1.0f - m) * total);
  // Negated for an odd count of whole turns (one full turn is the quaternion -1).
  if (revolutions % 2 != 0) entry = -entry;
  const float s = (u - (1.0f - m)) / m;
  return squad(s, slerp(s, entry, q1), entry, in1);
}
