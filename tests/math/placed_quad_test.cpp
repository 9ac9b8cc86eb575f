/*
 * Tests PlacedQuadC::place, which maps a quad's half extents through an Affine2C into four ordered
 * corners, and checks the quad's bounding box and hit test.
 */
#include "math/placed_quad.h"

#include <gtest/gtest.h>

TEST(PlacedQuadTest, PlacesCornersInOrderAndBoxesThem) {
  // Scale (2, 1) then move to (10, 20).
  const Affine2C m = Affine2C::scale({2, 1}) * Affine2C::translation({10, 20});
  const PlacedQuadC quad = PlacedQuadC::place({5, 3}, m);
  // Corner (-5, -3) is scaled to (-10, -3), then moved to (0, 17).
  const Vec2C expected[4] = {{0, 17}, {20, 17}, {20, 23}, {0, 23}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(quad.corners[i], expected[i]) << i;
  EXPECT_EQ(quad.bounding_box(), Rect2C({0, 17}, {20, 23}));

  // A half turn reverses the corners; the box stays normalised.
  const PlacedQuadC turned = PlacedQuadC::place({5, 3}, Affine2C::scale({-1, -1}));
  // Scaling by -1 reverses the corners, but the box still goes from (-5, -3) to (5, 3).
  EXPECT_EQ(turned.bounding_box(), Rect2C({-5, -3}, {5, 3}));
}

TEST(PlacedQuadTest, HitTestCountsLeftAndBottomEdgesOnly) {
  const PlacedQuadC quad = PlacedQuadC::place({10, 10}, Affine2C::identity());
  const struct {
    Vec2C p;
    bool hit;
  } cases[] = {
      {{0, 0}, true},   {{-10, 0}, true},  {{0, -10}, true},  {{10, 0}, false},
      {{0, 10}, false}, {{11, 0}, false},  {{0, -11}, false}, {{-10, -10}, true},
  };
  // Points on the -10 edges hit, but points on the +10 edges do not.
  for (const auto& c : cases) EXPECT_EQ(quad.hit_test(c.p), c.hit) << c.p.x << ", " << c.p.y;
}
