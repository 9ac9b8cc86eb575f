/*
 * Places a centred rectangle's corners through an affine matrix, and boxes them or tests points
 * against them.
 */
#include "math/placed_quad.h"

#include <algorithm>

PlacedQuadC PlacedQuadC::place(const Vec2C& half, const Affine2C& placement) {
  const Vec2C unplaced[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  PlacedQuadC quad;
  for (int i = 0; i < 4; ++i) quad.corners[i] = placement.transform_point(unplaced[i]);
  return quad;
}

Rect2C PlacedQuadC::bounding_box() const {
  Rect2C box(corners[0], corners[0]);
  for (const Vec2C& c : corners) {
    box.min = {std::min(box.min.x, c.x), std::min(box.min.y, c.y)};
    box.max = {std::max(box.max.x, c.x), std::max(box.max.y, c.y)};
  }
  return box;
}

bool PlacedQuadC::hit_test(const Vec2C& p) const {
  bool inside = false;
  for (int i = 0; i < 4; ++i) {
    const Vec2C& a = corners[i];
    // Each corner is paired with the previous one, so corner 0 joins corner 3.
    const Vec2C& b = corners[(i + 3) % 4];
    // Half-open spans count a vertex at the point's height once. They never select a horizontal
    // edge, so the division below cannot be by zero.
    const bool spans = (a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y);
    if (spans && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}
