#pragma once
// The placed rectangle of the 2-D effects: four corners in layout units in
// the order bottom-left, bottom-right, top-right, top-left.
#include "math/affine2.h"
#include "math/rect.h"
#include "math/vec.h"

struct PlacedQuadC {
  Vec2C corners[4];

  // Corners of the centred rectangle (-half, +half) placed by `placement`.
  static PlacedQuadC place(const Vec2C& half, const Affine2C& placement);

  // Smallest box holding the four corners (min <= max).
  Rect2C bounding_box() const;
  // Even-odd crossing test over the edges (c0, c3), (c1, c0), (c2, c1),
  // (c3, c2): a point on the left or bottom edge of an unrotated rectangle
  // hits, one on its right or top edge does not.
  bool hit_test(const Vec2C& p) const;
};
