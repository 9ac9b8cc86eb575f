/*
 * Computes the plasma's grid of texture coordinates with plain arithmetic. For each point it
 * rotates around the rotation centre by a wobbling angle, warps x and then y with sines, scales by
 * a ripple factor from the point's distance to the ripple centre, and finally multiplies by Tile.
 */
#include "plasma_grid.h"

#include <cmath>

namespace {

// Ticks to distortion phase: 1/128.
constexpr float PHASE_PER_TICK = 0.0078125f;
// A step of 1/40, so u runs from 0 to 1 over the 41 columns.
constexpr float COLUMN_STEP = 0.025f;
constexpr float ROW_STEP = 1.0f / static_cast<float>(PLASMA_ROWS);

}  // namespace

Vec2C normalise_plasma_center(const Vec2C& center, const Vec2C& size) {
  return {center.x / size.x + 0.5f, center.y / size.y + 0.5f};
}

float plasma_phase(int32_t local_time) { return static_cast<float>(local_time) * PHASE_PER_TICK; }

Vec2C plasma_rotation_terms(float amount, const Vec2C& speed, float tau) {
  // At phase 0 both sines are 0, which gives (1, 0): no rotation.
  return {std::cos(amount * std::sin(tau * speed.x * 0.1f)), std::sin(amount * std::sin(tau * speed.y * 0.1f))};
}

void compute_plasma_grid(const PlasmaWarpC& w, int32_t local_time, Vec2C* out) {
  // A local time of 128 gives a phase of 1.
  const float tau = plasma_phase(local_time);
  const Vec2C cs = plasma_rotation_terms(w.m_f32RotationAmount, w.m_rRotationSpeed, tau);
  const Vec2C& qo = w.m_rRotationCenter;
  const Vec2C& qw = w.m_rWarpCenter;
  const Vec2C& qr = w.m_rRippleCenter;
  for (int j = 0; j < PLASMA_GRID_HEIGHT; ++j) {
    const float v = static_cast<float>(j) * ROW_STEP;
    for (int i = 0; i < PLASMA_GRID_WIDTH; ++i) {
      const float u = static_cast<float>(i) * COLUMN_STEP;
      const float du = u - qo.x, dv = v - qo.y;
      const float x1 = du * cs.x - dv * cs.y + qo.x;
      const float y1 = du * cs.y + dv * cs.x + qo.y;
      const float x2 =
          (x1 - qw.x) * (1.0f + w.m_rWarpAmount.x * std::sin(y1 * w.m_rWarpFrequency.x + tau * w.m_rWarpSpeed.x)) +
          qw.x;
      // Uses the already warped x2, so the y warp depends on the x warp's result.
      const float y2 =
          (y1 - qw.y) * (1.0f + w.m_rWarpAmount.y * std::sin(x2 * w.m_rWarpFrequency.y + tau * w.m_rWarpSpeed.y)) +
          qw.y;
      // The ripple distance uses the unbent (u, v), not the rotated or warped point.
      const float ru = u - qr.x, rv = v - qr.y;
      const float d = std::sqrt(ru * ru + rv * rv);
      const float k = 1.0f + w.m_f32RippleAmount * std::sin(d * w.m_f32RippleFrequency + tau * w.m_f32RippleSpeed);
      // With every amount at zero and Tile (1, 1), the point at i = 40, j = 30 lands at (1, 1). A
      // Tile of (2, 2) would stretch it to (2, 2).
      out[j * PLASMA_GRID_WIDTH + i] = {x2 * k * w.m_rTile.x, y2 * k * w.m_rTile.y};
    }
  }
}
