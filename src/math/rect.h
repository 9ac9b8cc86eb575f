#pragma once
// Axis-aligned rectangle in layout units (y grows upwards).
#include "math/vec.h"

struct Rect2C {
  Vec2C min;
  Vec2C max;

  constexpr Rect2C() = default;
  constexpr Rect2C(const Vec2C& lo, const Vec2C& hi) : min(lo), max(hi) {}

  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2C center() const { return (min + max) * 0.5f; }
  // Edges count as inside.
  constexpr bool contains(const Vec2C& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  // Grows the rectangle so it holds p.
  void extend(const Vec2C& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
  }
  constexpr bool operator==(const Rect2C&) const = default;
};
