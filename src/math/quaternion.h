#pragma once
// Rotation quaternion (x, y, z, w); identity (0, 0, 0, 1), with the pieces
// of rotation splines: slerp, log / exp and squad with its control points.
#include <cstdint>

#include "math/mat4.h"
#include "math/spline.h"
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

  // exp of the pure quaternion (x, y, z) (w is ignored): with θ = |(x, y, z)|,
  // ((x, y, z)·sinθ/θ, cosθ), or ((x, y, z), cosθ) when |sinθ| < 1e-6.
  QuaternionC exp() const;
  // log of a unit quaternion (axis·sinθ, cosθ): (axis·θ, 0), θ in [0, π];
  // ((x, y, z), 0) when sinθ is below 1e-6. exp undoes it.
  QuaternionC log() const;
  // log of the step a rotation key makes: (axis·h, 0) with h = π/2 for a key
  // of one or more whole turns, else h = angle/2, less π when at least π/2.
  static QuaternionC step_log(const Vec3C& axis, float angle, int32_t revolutions);

  // Control points of a rotation key from the logs of its incoming and
  // outgoing steps, shaped like the tangents of a tension / continuity / bias
  // key: out = value·exp(½((w.out_from_out − 1)·log_out + w.out_from_in·log_in)),
  // in = value·exp(½((1 − w.in_from_in)·log_in − w.in_from_out·log_out)).
  static void squad_control_points(const QuaternionC& value, const QuaternionC& log_in, const QuaternionC& log_out,
                                   const TcbWeightsC& w, QuaternionC* in, QuaternionC* out);
  // slerp(2u(1 − u), on_path, slerp(u, a, b)): the point `on_path` of the
  // segment pulled toward its control points a and b.
  static QuaternionC squad(float u, const QuaternionC& on_path, const QuaternionC& a, const QuaternionC& b);
  // A rotation segment from q0 (outgoing control point out0) to q1 (incoming
  // control point in1) that turns about the axis by revolutions·2π + angle.
  // Without whole turns, squad along q0·rotation(axis, that angle·u). With
  // them (m = π / total angle): a squad from q0 to half a turn over the first
  // m of the segment, the middle turning at constant speed, and a squad onto
  // q1 over the last m. Expects what key preparation leaves: angle ≥ 0 and
  // revolutions ≥ 0.
  static QuaternionC squad_segment(float u, const QuaternionC& q0, const QuaternionC& out0, const QuaternionC& in1,
                                   const QuaternionC& q1, const Vec3C& axis, float angle, int32_t revolutions);
  constexpr bool operator==(const QuaternionC&) const = default;
};
