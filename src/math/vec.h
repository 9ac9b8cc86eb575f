/*
 * Defines two- and three-component float vectors with component-wise arithmetic and dot products,
 * plus a cross product and normalisation for Vec3C. The plain operators return new values, while
 * the compound forms change the left operand and return it. Free operator* overloads let the
 * scalar come first.
 */
#pragma once
// Small value types of the engine's maths: plain floats, no invariants.
#include <cmath>

struct Vec2C {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2C() = default;
  constexpr Vec2C(float fx, float fy) : x(fx), y(fy) {}

  constexpr Vec2C operator+(const Vec2C& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2C operator-(const Vec2C& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2C operator-() const { return {-x, -y}; }
  constexpr Vec2C operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2C operator/(float s) const { return {x / s, y / s}; }
  Vec2C& operator+=(const Vec2C& o) { x += o.x; y += o.y; return *this; }
  Vec2C& operator-=(const Vec2C& o) { x -= o.x; y -= o.y; return *this; }
  Vec2C& operator*=(float s) { x *= s; y *= s; return *this; }
  // Compares every component exactly, so 0.0 and -0.0 match and a NaN component never does.
  constexpr bool operator==(const Vec2C&) const = default;

  constexpr float dot(const Vec2C& o) const { return x * o.x + y * o.y; }
  float length() const { return std::sqrt(dot(*this)); }
};

constexpr Vec2C operator*(float s, const Vec2C& v) { return v * s; }

struct Vec3C {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3C() = default;
  constexpr Vec3C(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

  constexpr Vec3C operator+(const Vec3C& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3C operator-(const Vec3C& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3C operator-() const { return {-x, -y, -z}; }
  constexpr Vec3C operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3C operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3C& operator+=(const Vec3C& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3C& operator-=(const Vec3C& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3C& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3C&) const = default;

  constexpr float dot(const Vec3C& o) const { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: (1, 0, 0) × (0, 1, 0) gives (0, 0, 1).
  constexpr Vec3C cross(const Vec3C& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  float length() const { return std::sqrt(dot(*this)); }
  // Unit vector in the same direction; the zero vector stays zero.
  Vec3C normalized() const {
    const float l = length();
    // For (3, 0, 4) the length is 5 and the result is (0.6, 0, 0.8).
    return l > 0.0f ? *this / l : *this;
  }
};

// Lets 2 * v be written as well as v * 2, with the same result.
constexpr Vec3C operator*(float s, const Vec3C& v) { return v * s; }
